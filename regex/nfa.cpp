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

// Depth first over the tree, in the order a recursion over it would take (left before right,
// a star's closing transitions after its operand), so states are numbered and transitions listed
// the same way. The stack is explicit: a long alternation or sequence makes the tree as deep as
// it is long. The operand of '+' and shared leaves are walked once per path, so the walk counts
// the nodes it visits: a tree can be small and its paths many.
void TRE_NFA::GenerateStateList(const TRENode* root, int32_t from, int32_t to) {
    struct Item {
        const TRENode* node;  // nullptr: the empty transition from -> to
        int32_t from, to;
    };
    std::vector<Item> stack{{root, from, to}};
    size_t visits = 0;
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        const TRENode* node = item.node;
        const int32_t f = item.from, t = item.to;
        if (node == nullptr) {
            AddTransition(f, t, NFATransition::kEmpty, NFATransition::kEmpty);
            continue;
        }
        if (++visits > kMaxVisits) throw ERegExpParser(re_msg::TooComplex(), ErrorPos());
        switch (node->Kind) {
            case nk_Char: {
                const uint16_t lo = std::max<uint16_t>(node->lo, 1);
                const uint16_t hi = std::min<uint16_t>(node->hi, kMaxTextCode);
                if (lo <= hi) AddTransition(f, t, lo, hi);
                break;
            }
            case nk_LineHead:
                if (f == EntryState) {
                    HasLineHead = true;
                    AddTransition(f, t, LineHeadCode, LineHeadCode);
                } else {
                    literalHead_ = true;
                    AddTransition(f, t, node->lo, node->lo);
                }
                break;
            case nk_LineTail:
                if (t == FinalState) {
                    HasLineTail = true;
                    AddTransition(f, t, LineTailCode, LineTailCode);
                } else {
                    literalTail_ = true;
                    AddTransition(f, t, node->lo, node->lo);
                }
                break;
            case nk_Concat: {
                const int32_t mid = NewState();
                stack.push_back({node->Right, mid, t});
                stack.push_back({node->Left, f, mid});
                break;
            }
            case nk_Union:
                stack.push_back({node->Right, f, t});
                stack.push_back({node->Left, f, t});
                break;
            case nk_Star: {
                const int32_t s1 = NewState();
                const int32_t s2 = NewState();
                AddTransition(f, s1, NFATransition::kEmpty, NFATransition::kEmpty);
                stack.push_back({nullptr, s1, t});
                stack.push_back({nullptr, s2, s1});
                stack.push_back({node->Left, s1, s2});
                break;
            }
            case nk_Empty:
                AddTransition(f, t, NFATransition::kEmpty, NFATransition::kEmpty);
                break;
            case nk_Nothing:
                break;
            default:
                throw EVelkError("This cannot happen in TRE_NFA.GenerateStateList");
        }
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
