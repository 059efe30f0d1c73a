// The post state machine: lines of one log to MesRecords.
#include "engine/post_records.h"

#include <atomic>
#include <string_view>

#include "engine/errors.h"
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

// A date line that is not a date, as the builder meets it: the stream that read it adds its file.
struct TBadDate {
    std::string Message;  // the conversion's
    int64_t Line;
};

// Lines arrive one by one and are gone after the call: what a pending post needs of its header
// and date line is copied.
class TPostBuilder {
public:
    TPostBuilder(const TQuoteMatcher* matcher, const PlacedPostSink& sink, TPostWatch* watch,
                 const std::atomic<bool>* cancel)
        : matcher_(matcher), sink_(sink), watch_(watch), cancel_(cancel) {}

    // chars: the line's CountChars; kinds: its LineKinds, or 0 when not worked out; at: where
    // the line begins in the log.
    void Line(std::string_view line, int64_t chars, uint8_t kinds, uint64_t at) {
        ++line_;
        if (kinds == 0) kinds = LineKinds(line);
        if (kinds & kKindRoom) return;
        switch (state_) {
            case TState::Idle:
                TryHeader(line, chars, kinds, at);
                break;
            case TState::HeaderSeen:
                if (kinds & kKindDate) {
                    // Only the first 21 bytes are read, by the stamp and the room.
                    dateLine_.assign(line.substr(0, 21));
                    dateLineNumber_ = line_;
                    state_ = TState::InBody;
                } else {
                    state_ = TState::Idle;
                }
                break;
            case TState::InBody:
                if (kinds & (kKindLongHeader | kKindShortHeader)) {
                    Emit(line_);
                    TryHeader(line, chars, kinds, at);
                } else if (kinds & kKindEndMark) {
                    Emit(line_);
                    state_ = TState::Idle;
                } else if (watchBody_) {
                    const bool quoted = chars != 0 && matcher_ != nullptr && Quoted(line);
                    watch_->Body(line, line_, quoted);
                    (quoted ? quoted_ : pure_) += chars;
                } else {
                    Body(line, chars);
                }
                break;
        }
    }

    void Finish() {
        if (state_ == TState::InBody) Emit(line_ + 1);
        state_ = TState::Idle;
    }

private:
    // chars: the line's CountChars, of the whole line when the reader kept only its head.
    void TryHeader(std::string_view line, int64_t chars, uint8_t kinds, uint64_t at) {
        HeaderTexts header;
        if (kinds & kKindLongHeader) {
            header = ParseLongHeader(line);
        } else if (kinds & kKindShortHeader) {
            header = ParseShortHeader(line);
        } else {
            return;
        }
        number_ = DigitsValue(header.Number);
        id_.assign(header.ID.substr(0, kIDLimit));
        handle_.assign(header.Handle.substr(0, kHandleLimit));
        title_.assign(header.Title.substr(0, kTitleLimit));
        // The title runs to the end of the line, which the reader may not have kept. A space
        // ends what comes before it, and a space never begins a pair, so the line's count is
        // that of the part before the title plus the title's own.
        const size_t titleAt = static_cast<size_t>(header.Title.data() - line.data());
        pure_ = chars - CountChars(line.substr(0, titleAt));
        quoted_ = 0;
        headerLine_ = line_;
        headerAt_ = at;
        state_ = TState::HeaderSeen;
        if (watch_ != nullptr) watchBody_ = watch_->Begin(line, id_, title_, line_);
    }

    void Body(std::string_view line, int64_t chars) {
        // A line without a counted character adds nothing either way: no need to ask.
        if (chars == 0) return;
        if (matcher_ != nullptr && Quoted(line))
            quoted_ += chars;
        else
            pure_ += chars;
    }

    bool Quoted(std::string_view line) const {
        if (cancel_ == nullptr) return matcher_->Match(line) > 0;
        const int32_t found = matcher_->MatchCancellable(line, *cancel_);
        if (found < 0) throw ERunCancelled();
        return found > 0;
    }

    // end: the line after the post's last.
    void Emit(int64_t end) {
        // One record for every post: its strings keep their room from post to post.
        MesRecord& post = post_;
        std::array<char, 17> stamp;
        try {
            post.Posted = LogStampToDateTime(DateLineStamp(dateLine_, stamp));
        } catch (const EConvertError& e) {
            throw TBadDate{e.Message(), dateLineNumber_};
        }
        post.Number = number_;
        post.ID = id_;
        post.Handle = handle_;
        post.Title = title_;
        post.RoomNo = DateLineRoom(dateLine_);
        post.PureChars = pure_;
        post.QuotedChars = quoted_;
        post.TotalChars = pure_ + quoted_;
        sink_(post, TPostPlace{headerLine_, headerAt_, end - headerLine_});
    }

    const TQuoteMatcher* matcher_;
    const PlacedPostSink& sink_;
    TPostWatch* watch_;
    const std::atomic<bool>* cancel_;
    bool watchBody_ = false;
    // The line being read (1-based), and the pending post's header line and where it begins.
    int64_t line_ = 0;
    int64_t headerLine_ = 0;
    uint64_t headerAt_ = 0;
    TState state_ = TState::Idle;
    int32_t number_ = 0;
    std::string id_, handle_, title_;
    std::string dateLine_;
    int64_t dateLineNumber_ = 0;  // 1-based
    MesRecord post_;
    int64_t pure_ = 0;
    int64_t quoted_ = 0;
};

}  // namespace

void MakeMesListNew(const TQuoteMatcher* matcher, const PostSink& sink, TLogStream& log) {
    MakeMesListNew(
        matcher, PlacedPostSink([&sink](const MesRecord& post, const TPostPlace&) { sink(post); }),
        log);
}

void MakeMesListNew(const TQuoteMatcher* matcher, const PlacedPostSink& sink, TLogStream& log,
                    TPostWatch* watch) {
    TPostBuilder builder(matcher, sink, watch, log.Cancel());
    std::string_view line;
    int64_t chars = 0;
    uint8_t kinds = 0;
    uint64_t at = 0;
    try {
        while (log.Next(line, chars, kinds, at)) builder.Line(line, chars, kinds, at);
        builder.Finish();
    } catch (const TBadDate& bad) {
        // A read that fails later in the file is the failure to show, as when the whole file is
        // read before any post is made; else the date, named with the file.
        log.Drain();
        throw ELogDateError(bad.Message, log.Path(), bad.Line);
    } catch (const EConvertError&) {
        log.Drain();
        throw;
    }
}

void MakeMesListNew(const TQuoteMatcher* matcher, const PostSink& sink, const std::string& path,
                    TInputEncoding encoding, const TLogStream::TBatchHook& onBlock) {
    TLogStream log(path, TLogStream::kBlockSize, BestScanKind(), TLogStream::TThreads::Auto,
                   &LineKinds, kLineKeep, encoding);
    if (onBlock) log.OnBatch(onBlock);
    MakeMesListNew(matcher, sink, log);
}

void MakeMesListNew(const TQuoteMatcher* matcher, MesList& list, const std::string& path,
                    TInputEncoding encoding) {
    // The posts of a file that fails to read are not kept; those before an invalid date are.
    MesList posts;
    try {
        MakeMesListNew(matcher,
                       PostSink([&posts](const MesRecord& post) { posts.push_back(post); }), path,
                       encoding);
    } catch (const EReadError&) {
        throw;
    } catch (...) {
        list.insert(list.end(), posts.begin(), posts.end());
        throw;
    }
    list.insert(list.end(), posts.begin(), posts.end());
}

}  // namespace engine
