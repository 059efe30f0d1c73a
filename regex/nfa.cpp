// TRE_NFA: Thompson-style construction over the parse tree.
#include "regex/nfa.h"

#include <algorithm>

#include "sjis/error.h"

void TRE_NFA::Run() {
    States.clear();
    transitions_ = 0;
    EntryState = NewState();
    FinalState = NewState();
    GenerateStateList(parser_.Tree.Root, EntryState, FinalState);
    if (literalHead_) SplitAtLiteral('^');
    if (literalTail_) SplitAtLiteral('$');
}

int32_t TRE_NFA::NewState() {
    if (States.size() >= kMaxStates) throw ERegExpParser(re_msg::TooComplex(), ErrorPos());
    States.emplace_back();
    return static_cast<int32_t>(States.size() - 1);
}

void TRE_NFA::AddTransition(int32_t from, int32_t to, uint16_t lo, uint16_t hi) {
    if (++transitions_ > kMaxTransitions) throw ERegExpParser(re_msg::TooComplex(), ErrorPos());
    States[from].push_back(NFATransition{lo, hi, to});
}

void TRE_NFA::GenerateStateList(const TRENode* node, int32_t from, int32_t to) {
    switch (node->Kind) {
        case nk_Char: {
            const uint16_t lo = std::max<uint16_t>(node->lo, 1);
            const uint16_t hi = std::min<uint16_t>(node->hi, kMaxTextCode);
            if (lo <= hi) AddTransition(from, to, lo, hi);
            break;
        }
        case nk_LineHead:
            if (from == EntryState) {
                HasLineHead = true;
                AddTransition(from, to, LineHeadCode, LineHeadCode);
            } else {
                literalHead_ = true;
                AddTransition(from, to, node->lo, node->lo);
            }
            break;
        case nk_LineTail:
            if (to == FinalState) {
                HasLineTail = true;
                AddTransition(from, to, LineTailCode, LineTailCode);
            } else {
                literalTail_ = true;
                AddTransition(from, to, node->lo, node->lo);
            }
            break;
        case nk_Concat: {
            const int32_t mid = NewState();
            GenerateStateList(node->Left, from, mid);
            GenerateStateList(node->Right, mid, to);
            break;
        }
        case nk_Union:
            GenerateStateList(node->Left, from, to);
            GenerateStateList(node->Right, from, to);
            break;
        case nk_Star: {
            const int32_t s1 = NewState();
            const int32_t s2 = NewState();
            AddTransition(from, s1, NFATransition::kEmpty, NFATransition::kEmpty);
            GenerateStateList(node->Left, s1, s2);
            AddTransition(s2, s1, NFATransition::kEmpty, NFATransition::kEmpty);
            AddTransition(s1, to, NFATransition::kEmpty, NFATransition::kEmpty);
            break;
        }
        case nk_Empty:
            AddTransition(from, to, NFATransition::kEmpty, NFATransition::kEmpty);
            break;
        case nk_Nothing:
            break;
        default:
            throw EVelkError("This cannot happen in TRE_NFA.GenerateStateList");
    }
}

// A literal '^' or '$' may lie inside a range of another leaf; cut every such range around it
// so the ranges leaving a state stay equal or disjoint.
void TRE_NFA::SplitAtLiteral(uint16_t code) {
    for (auto& list : States) {
        for (size_t i = 0; i < list.size(); ++i) {
            const NFATransition t = list[i];
            if (t.IsEmpty() || t.lo > code || t.hi < code || (t.lo == code && t.hi == code)) continue;
            std::vector<NFATransition> pieces;
            if (t.lo < code) pieces.push_back({t.lo, static_cast<uint16_t>(code - 1), t.target});
            pieces.push_back({code, code, t.target});
            if (code < t.hi) pieces.push_back({static_cast<uint16_t>(code + 1), t.hi, t.target});
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), pieces.begin(), pieces.end());
            i += pieces.size() - 1;
        }
    }
}
