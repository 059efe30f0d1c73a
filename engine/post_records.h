// MakeMesListNew: one log file to its posts (MesRecord), in file order.
//
// A state machine over the file's lines (Idle, HeaderSeen, InBody) finds each post's header and
// date line and follows its body to the next header, end mark or end of file. Room lines are
// skipped wherever they stand. A post counts the characters of its title and body lines; body
// lines that the quote matcher matches count apart as quoted. A header not directly followed by a
// date line is dropped, and so is the line after it. A post never continues into the next file.
//
// A post is handed on only when complete; an invalid date in its date line raises ELogDateError
// (an EConvertError) "'%s' は日付または時刻ではありません (FILE の N 行目)", the date line's stamp
// for %s and N its line in the file, and the post is not handed on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/date_time.h"
#include "engine/quote_matcher.h"
#include "engine/text_reader.h"

namespace engine {

struct MesRecord {
    int32_t Number = 0;    // post number from the header (0 to 99999)
    std::string ID;        // at most 10 bytes; always 8 in practice
    std::string Handle;    // at most 18 bytes, trailing blanks removed
    std::string Title;     // only its first 42 bytes
    int32_t RoomNo = 0;    // from the date line (0 to 99)
    TDateTime Posted = 0;  // whole minutes
    // Counts are 64-bit so that no log, however large, can overflow them.
    int64_t PureChars = 0;    // title and unquoted body lines
    int64_t QuotedChars = 0;  // quoted body lines
    int64_t TotalChars = 0;   // PureChars + QuotedChars
};

using MesList = std::vector<MesRecord>;

// Receives each complete post of a file, in file order.
using PostSink = std::function<void(const MesRecord&)>;

// Where a post stands in its log: its lines are the header, the date line, the body lines and
// the room lines among them, up to the next header, the end mark (not included) or the end of
// the file.
struct TPostPlace {
    int64_t Line = 0;     // 1-based line of the header, as the reader cuts lines
    uint64_t Offset = 0;  // where the header begins among the log's bytes as read
    int64_t Lines = 0;    // how many lines the post has, the header included
};

// Receives each complete post with its place.
using PlacedPostSink = std::function<void(const MesRecord&, const TPostPlace&)>;

// Sees a post's lines while it is read, for searches in titles and bodies. Begin comes with each
// header taken as a new post (which may yet be dropped; a later Begin starts over); Body with each
// of its body lines (quoted or not: never the date line, a room line, a header or the end mark)
// when Begin asked for them, with whether the line counts as quoted (a line without a counted
// character is neither, and is passed as not quoted). The post itself comes to the sink only
// when complete.
class TPostWatch {
public:
    virtual ~TPostWatch() = default;
    // header: the line as kept; id and title: as stored (the title's first 42 bytes). True to
    // see the body lines.
    virtual bool Begin(std::string_view header, std::string_view id, std::string_view title,
                       int64_t line) = 0;
    virtual void Body(std::string_view text, int64_t line, bool quoted) = 0;
};

// Field limits of MesRecord, in bytes.
inline constexpr size_t kIDLimit = 10;
inline constexpr size_t kHandleLimit = 18;
inline constexpr size_t kTitleLimit = 42;

// Reads the log at path (TLogStream, in encoding) and appends its posts to list.
void MakeMesListNew(const TQuoteMatcher* matcher, MesList& list, const std::string& path,
                    TInputEncoding encoding = TInputEncoding::Auto);
// The same, handing each post to sink instead of keeping a list; onBlock, when given, is the
// stream's batch hook (TLogStream::OnBatch).
void MakeMesListNew(const TQuoteMatcher* matcher, const PostSink& sink, const std::string& path,
                    TInputEncoding encoding = TInputEncoding::Auto,
                    const TLogStream::TBatchHook& onBlock = {});
// The same over a log already open (standard input). When the stream has a cancel flag, the
// quote test is asked so that a long search gives up once it is set (ERunCancelled).
void MakeMesListNew(const TQuoteMatcher* matcher, const PostSink& sink, TLogStream& log);
// The same with each post's place, and a watch of the posts' lines when given.
void MakeMesListNew(const TQuoteMatcher* matcher, const PlacedPostSink& sink, TLogStream& log,
                    TPostWatch* watch = nullptr);

}  // namespace engine
