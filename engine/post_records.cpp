// The post state machine: lines of one log to MesRecords.
#include "engine/post_records.h"

#include <string_view>

#include "engine/line_kinds.h"
#include "engine/text_reader.h"

namespace engine {
namespace {

enum class TState { Idle, HeaderSeen, InBody };

int32_t DigitsValue(std::string_view digits) {
    int32_t v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    return v;
}

std::string Cut(std::string_view s, size_t limit) {
    return std::string(s.substr(0, limit));
}

class TPostBuilder {
public:
    TPostBuilder(const TQuoteMatcher* matcher, const PostSink& sink)
        : matcher_(matcher), sink_(sink) {}

    void Line(std::string_view line) {
        if (IsRoomLine(line)) return;
        switch (state_) {
            case TState::Idle:
                TryHeader(line);
                break;
            case TState::HeaderSeen:
                if (IsDateLine(line)) {
                    dateLine_ = line;
                    state_ = TState::InBody;
                } else {
                    state_ = TState::Idle;
                }
                break;
            case TState::InBody:
                if (IsLongHeader(line) || IsShortHeader(line)) {
                    Emit();
                    TryHeader(line);
                } else if (IsEndMark(line)) {
                    Emit();
                    state_ = TState::Idle;
                } else {
                    Body(line);
                }
                break;
        }
    }

    void Finish() {
        if (state_ == TState::InBody) Emit();
        state_ = TState::Idle;
    }

private:
    void TryHeader(std::string_view line) {
        if (IsLongHeader(line)) {
            header_ = ParseLongHeader(line);
        } else if (IsShortHeader(line)) {
            header_ = ParseShortHeader(line);
        } else {
            return;
        }
        pure_ = CountChars(header_.Title);
        quoted_ = 0;
        state_ = TState::HeaderSeen;
    }

    void Body(std::string_view line) {
        const int32_t n = CountChars(line);
        // A line without a counted character adds nothing either way: no need to ask.
        if (n == 0) return;
        if (matcher_ != nullptr && matcher_->Match(line) > 0)
            quoted_ += n;
        else
            pure_ += n;
    }

    void Emit() {
        MesRecord post;
        post.Posted = LogStampToDateTime(DateLineStamp(dateLine_));
        post.Number = DigitsValue(header_.Number);
        post.ID = Cut(header_.ID, kIDLimit);
        post.Handle = Cut(header_.Handle, kHandleLimit);
        post.Title = Cut(header_.Title, kTitleLimit);
        post.RoomNo = DateLineRoom(dateLine_);
        post.PureChars = pure_;
        post.QuotedChars = quoted_;
        post.TotalChars = pure_ + quoted_;
        sink_(post);
    }

    const TQuoteMatcher* matcher_;
    const PostSink& sink_;
    TState state_ = TState::Idle;
    HeaderTexts header_;
    std::string_view dateLine_;
    int64_t pure_ = 0;
    int64_t quoted_ = 0;
};

}  // namespace

void MakeMesListNew(const TQuoteMatcher* matcher, const PostSink& sink, const std::string& path) {
    TTextLines lines;
    LoadTextLines(path, lines);
    TPostBuilder builder(matcher, sink);
    std::string_view line;
    for (TTextLines::Cursor c = lines.Lines(); c.Next(line);) builder.Line(line);
    builder.Finish();
}

void MakeMesListNew(const TQuoteMatcher* matcher, MesList& list, const std::string& path) {
    MakeMesListNew(matcher, PostSink([&list](const MesRecord& post) { list.push_back(post); }),
                   path);
}

}  // namespace engine
