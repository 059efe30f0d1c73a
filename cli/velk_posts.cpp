// velk-posts: the posts behind the tally's figures, listed as they are read; see kPostsUsage.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/common_text.h"
#include "cli/posts_options.h"
#include "cli/tool_edges.h"
#include "engine/awk_quote_matcher.h"
#include "engine/awk_search_matcher.h"
#include "engine/date_time.h"
#include "engine/errors.h"
#include "engine/post_list.h"
#include "engine/post_reader.h"
#include "engine/texts.h"
#include "exports/export_text.h"
#include "exports/posts_export.h"
#include "files/refusal.h"
#include "files/replace_file.h"
#include "regex/awkstr.h"
#include "regex/scanner.h"
#include "sjis/convert.h"

namespace {

// Prefix for every message this tool writes on standard error.
constexpr const char* kTool = "velk-posts";

// Where the listing goes: standard output, or FILE through a new file beside it that is put in
// place only once the run has ended well.
class TOutput {
public:
    // From here on ToFile is true. On failure the blocker is filled, and main reports the path
    // that stood in the way.
    bool Open(const std::string& path, files::Blocker& blocker) {
        file_ = std::make_unique<files::TReplacingWriter>();
        return file_->Open(path, &blocker);
    }
    // Bytes gather in buf_ and go out once 64 KiB (65536) or more are held: a 40 KiB write
    // followed by a 30 KiB write makes 70 KiB and flushes. The result is false only when that
    // flush fails.
    bool Write(std::string_view bytes) {
        buf_.append(bytes);
        return buf_.size() < (size_t{1} << 16) || Flush();
    }
    // The buffer is emptied whether or not the write succeeded.
    bool Flush() {
        bool ok = true;
        if (file_)
            ok = file_->Write(buf_);
        else
            ok = std::fwrite(buf_.data(), 1, buf_.size(), stdout) == buf_.size() &&
                 std::fflush(stdout) == 0;
        buf_.clear();
        return ok;
    }
    // Flush comes first so that the new file holds every byte before it is put in place. On
    // standard output this is only a flush.
    bool Commit() { return Flush() && (!file_ || file_->Commit()); }
    bool ToFile() const { return file_ != nullptr; }

private:
    // Null means the listing goes to standard output.
    std::unique_ptr<files::TReplacingWriter> file_;
    std::string buf_;
};

// A write that failed on standard output or into FILE.
struct EOutputFailed {};

// Pads with spaces up to width bytes and never cuts: Pad("ab", 4) gives "ab  ", while a 5-byte
// string comes back unchanged.
std::string Pad(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// The listing in the format asked for, post by post.
class TPrinter : public engine::TPostListener {
public:
    // The JSON or CSV head is written here, before any post. A failing write can therefore throw
    // EOutputFailed out of the constructor, which is why main builds the printer inside its try.
    TPrinter(const cli::PostsOptions& opt, const exports::TPostsRequest& request, TOutput& out)
        : opt_(opt), request_(request), out_(out) {
        sjis_ = opt.encoding == cli::PostsOptions::Encoding::Sjis;
        // csvLabels_ keeps UTF-8 for the CSV rows; labels_ is converted for Shift-JIS output.
        // width_ becomes the widest label, counted in bytes in CP932 (where a two-byte character
        // fills two columns) and in terminal columns for UTF-8.
        csvLabels_ = labels_ = exports::FileLabels(request.Request.CheckedFiles);
        for (std::string& label : labels_) {
            if (sjis_) label = Cp932Label(label);
            width_ = std::max(width_, sjis_ ? label.size() : cli::TerminalWidth(label));
        }
        csv_ = sjis_ ? exports::TCsvEncoding::Cp932 : exports::TCsvEncoding::Utf8Bom;
        // As velk-tally's CSV: on a terminal, a log cannot drive it.
        csvOnTerminal_ = opt.format == cli::PostsOptions::Format::Csv && !sjis_ && !out.ToFile() &&
                         ::isatty(STDOUT_FILENO) == 1;
        if (opt.format == cli::PostsOptions::Format::Json)
            Write(exports::PostsJsonHead(request));
        else if (opt.format == cli::PostsOptions::Format::Csv)
            Csv(exports::PostsCsvHead(request, csv_));
    }

    void LogBegins(size_t file) override {
        // Reset for every log so a post is never read back through the previous log's reader; with
        // --full off there is no reader at all.
        reader_.reset();
        // Opened before the run opens the log: the text read back is of the log read.
        if (opt_.full)
            reader_ = std::make_unique<engine::TPostReader>(request_.Request.CheckedFiles[file],
                                                            request_.Request.InputEncoding);
    }

    void Post(const engine::TListedPost& post) override {
        std::vector<exports::TPostLine> text;
        if (reader_)
            reader_->Read(post.Place, post.Post->Number, post.Post->ID,
                          [&text](std::string_view line, bool cut) {
                              text.push_back({std::string(line), cut});
                          });
        // Null means "no text asked for". This differs from a non-null pointer to an empty vector,
        // which a post read back with no lines gives.
        const std::vector<exports::TPostLine>* shown = reader_ ? &text : nullptr;
        switch (opt_.format) {
            case cli::PostsOptions::Format::Json:
                // listed_ == 0 marks the first post of the whole listing, across all logs.
                Write(exports::PostJson(request_, post, listed_ == 0, shown));
                break;
            case cli::PostsOptions::Format::Csv:
                Csv(exports::PostCsvRow(request_, post, csvLabels_[post.File], csv_, shown));
                break;
            case cli::PostsOptions::Format::Text:
                Text(post, shown);
                break;
        }
        ++listed_;
    }

    void LogEnds(size_t file, const engine::TLogReading& reading) override {
        // Called after the log's posts, so each log's reading note follows what was listed from
        // it.
        cli::PrintReading(kTool, opt_.logs[file], reading, opt_.verbose);
    }

    // Must be called after ListPosts returns; only JSON has a tail, and it is told whether any
    // post was listed.
    void Finish() {
        if (opt_.format == cli::PostsOptions::Format::Json)
            Write(exports::PostsJsonTail(listed_ > 0));
    }

private:
    static std::string Cp932Label(const std::string& utf8) {
        try {
            return sjis::Utf8ToCp932(utf8);
        } catch (const sjis::EConvertError&) {
            std::string out = utf8;
            for (char& c : out)
                if (static_cast<unsigned char>(c) >= 0x80) c = '?';
            return out;
        }
    }

    // A log's CP932 text as this listing writes it.
    std::string Shown(std::string_view cp932) const {
        // Shift-JIS output gets the log's bytes unchanged; UTF-8 output gets them converted, with
        // control characters as '?'.
        return sjis_ ? std::string(cp932) : cli::TerminalText(sjis::Cp932ToUtf8(cp932));
    }

    void Line(const std::string& text) {
        Write(text);
        // CR LF ends lines in Shift-JIS output and LF in UTF-8, matching velk-tally's report.
        Write(sjis_ ? "\r\n" : "\n");
    }

    // "NAME  #NNNNN(RR) yyyy/mm/dd hh:mm ID HANDLE TITLE OWN QUOTED", the fields padded in CP932
    // bytes, which are a terminal's columns; the matching lines under it, then the text.
    void Text(const engine::TListedPost& post, const std::vector<exports::TPostLine>* text) {
        const engine::MesRecord& p = *post.Post;
        const std::string& label = labels_[post.File];
        // Example: with labels "a.log" and "bb.log" width_ is 6, so "a.log" is followed by one
        // space before the head.
        const size_t labelWidth = sjis_ ? label.size() : cli::TerminalWidth(label);
        std::string line =
            (sjis_ ? label : cli::TerminalText(label)) + std::string(width_ - labelWidth, ' ');
        int y, mo, d, h, mi;
        engine::DecodeDateTime(p.Posted, y, mo, d, h, mi);
        char head[96];
        // Number 42 in room 3 gives "  #00042( 3) "; the fields are still CP932 here and are
        // converted only by Shown, after padding.
        std::snprintf(head, sizeof head, "  #%05d(%2d) %04d/%02d/%02d %02d:%02d ", p.Number,
                      p.RoomNo, y, mo, d, h, mi);
        // ID, handle and title are padded to 8, 16 and 42 CP932 bytes; a longer field pushes the
        // later columns right.
        std::string rest = head + Pad(p.ID, 8) + ' ' + Pad(p.Handle, 16) + ' ' + Pad(p.Title, 42);
        char counts[64];
        std::snprintf(counts, sizeof counts, " %6lld %6lld", static_cast<long long>(p.PureChars),
                      static_cast<long long>(p.QuotedChars));
        rest += counts;
        Line(line + Shown(rest));
        // Matching lines are indented four spaces and carry their line number within the post.
        for (const engine::TMatchLine& m : *post.Matches)
            Line("    " + std::to_string(m.Line) + ": " + Shown(m.Text));
        if (text != nullptr) {
            for (const exports::TPostLine& l : *text)
                Line(Shown(l.Text + (l.Cut ? engine::text::LineCutMark() : std::string())));
            Line("");
        }
    }

    void Write(std::string_view bytes) {
        // The throw carries any failed write out through ListPosts to main, where the run ends
        // with status 1.
        if (!out_.Write(bytes)) throw EOutputFailed{};
    }
    // Whole CSV rows.
    void Csv(const std::string& rows) { Write(csvOnTerminal_ ? cli::TerminalCsv(rows) : rows); }

    const cli::PostsOptions& opt_;
    const exports::TPostsRequest& request_;
    TOutput& out_;
    bool sjis_ = false;
    bool csvOnTerminal_ = false;
    exports::TCsvEncoding csv_ = exports::TCsvEncoding::Utf8Bom;
    // The logs' names as the listing shows them, and as the CSV takes them (UTF-8).
    std::vector<std::string> labels_, csvLabels_;
    size_t width_ = 0;
    std::unique_ptr<engine::TPostReader> reader_;
    // Counts posts over all logs; Finish and the JSON's first-post flag rely on it.
    int64_t listed_ = 0;
};

// Compiles a pattern given on the command line (UTF-8); false with the engine's message said.
bool Compile(TAWKStr& awk, const char* option, const std::string& cp932) {
    try {
        awk.SetRegExp(cp932);
        return true;
    } catch (const ERegExpParser& e) {
        // The message is converted to UTF-8 and names the option whose pattern failed.
        std::fprintf(stderr, "%s: %s: %s (position %u)\n", kTool, option,
                     sjis::Cp932ToUtf8(e.Message()).c_str(), static_cast<unsigned>(e.ErrorPos));
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    cli::PostsOptions opt;
    if (const std::optional<int> status =
            cli::ReadCommandLine(argc, argv, cli::ParsePostsOptions, opt, kTool, cli::kPostsUsage))
        return *status;
    // Handles --version, a missing LOG, and an -o that names one of the logs.
    if (const std::optional<int> status = cli::AnswerBeforeRun(opt, kTool, cli::kPostsUsage))
        return *status;

    exports::TPostsRequest request;
    engine::TallyRequest& r = request.Request;
    r.CheckedFiles = opt.logs;
    r.StdinEntry = opt.stdinLog;
    r.InputEncoding = cli::InputEncodingOf(opt.inputEncoding);
    // No thread lists are asked of the engine for this listing.
    r.Threads = false;
    request.Full = opt.full;
    std::string grep, title;
    // Every pattern and bound from the command line becomes CP932 here; any one that cannot be
    // converted ends the run with status 2. Without Dates or Numbers, PeriodMode keeps the
    // request's own value.
    try {
        request.QuotePattern = sjis::Utf8ToCp932(opt.quote);
        if (opt.period == cli::PostsOptions::Period::Dates) {
            r.PeriodMode = engine::PeriodDate;
            r.DateFrom = sjis::Utf8ToCp932(opt.from);
            r.DateTo = sjis::Utf8ToCp932(opt.to);
        } else if (opt.period == cli::PostsOptions::Period::Numbers) {
            r.PeriodMode = engine::PeriodNumber;
            r.NumberFrom = sjis::Utf8ToCp932(opt.from);
            r.NumberTo = sjis::Utf8ToCp932(opt.to);
        }
        request.HasMember = opt.hasMember;
        if (opt.hasMember) request.Member = sjis::Utf8ToCp932(opt.member);
        request.HasGrep = opt.hasGrep;
        if (opt.hasGrep) request.Grep = sjis::Utf8ToCp932(opt.grep);
        request.HasTitle = opt.hasTitle;
        if (opt.hasTitle) request.Title = sjis::Utf8ToCp932(opt.title);
    } catch (const sjis::EConvertError& e) {
        std::fprintf(stderr, "%s: ", kTool);
        cli::PrintError(e.Message());
        return 2;
    }

    TAWKStr quoteAwk, grepAwk, titleAwk;
    // Evaluation stops at the first pattern that fails, whose message has already been printed;
    // grep and title are compiled only when given.
    if (!Compile(quoteAwk, "--quote", request.QuotePattern) ||
        (opt.hasGrep && !Compile(grepAwk, "--grep", request.Grep)) ||
        (opt.hasTitle && !Compile(titleAwk, "--title", request.Title)))
        return 2;
    const engine::TAWKStrQuoteMatcher quoteMatcher(quoteAwk);
    // The matchers refer to the TAWKStr objects above, and r and filter point at the matchers, so
    // all of them must stay in scope until ListPosts returns.
    const engine::TAWKStrSearchMatcher grepMatcher(grepAwk, request.Grep),
        titleMatcher(titleAwk, request.Title);
    r.QuoteMatcher = &quoteMatcher;
    engine::TPostFilter filter;
    filter.HasMember = request.HasMember;
    filter.Member = request.Member;
    filter.Grep = opt.hasGrep ? &grepMatcher : nullptr;
    filter.Title = opt.hasTitle ? &titleMatcher : nullptr;
    // Matching lines are collected only for the text format, the only one that prints them.
    filter.MatchTexts = opt.format == cli::PostsOptions::Format::Text;

    TOutput out;
    files::Blocker blocker;
    // The output file is opened before any log is read, so a FILE that cannot be created stops the
    // run early with status 1.
    if (!opt.output.empty() && !out.Open(opt.output, blocker)) {
        cli::PrintFileError(engine::text::CannotCreate(), opt.output);
        const std::string detail = files::BlockerFormat(blocker);
        if (!detail.empty()) cli::PrintFileError(detail, blocker.Path);
        return 1;
    }

    int64_t listed = 0;
    // What was listed before a failure stands on standard output; FILE is left as it was.
    const auto failed = [&out](const auto& say) {
        if (!out.ToFile()) out.Flush();
        say();
        return 1;
    };
    try {
        // TPrinter lives inside the try because its constructor already writes the head.
        TPrinter printer(opt, request, out);
        listed = engine::ListPosts(r, filter, printer);
        printer.Finish();
    } catch (const engine::EFileError& e) {
        return failed([&] { cli::PrintFileError(e.Format, e.Path); });
    } catch (const EVelkError& e) {
        return failed([&] { cli::PrintError(e.Message()); });
    } catch (const std::bad_alloc&) {
        return failed([] { std::fprintf(stderr, "%s: out of memory\n", kTool); });
    } catch (const EOutputFailed&) {
        // No flush is tried here, since writing is what failed.
        if (out.ToFile()) {
            cli::PrintFileError(engine::text::CannotCreate(), opt.output);
        } else {
            std::perror("velk-posts: stdout");
        }
        return 1;
    }
    // Puts FILE in place, or flushes what remains on standard output.
    if (!out.Commit()) {
        if (out.ToFile()) {
            cli::PrintFileError(engine::text::CannotCreate(), opt.output);
        } else {
            std::perror("velk-posts: stdout");
        }
        return 1;
    }
    // Status 1 when no post was listed, even though a JSON or CSV head was written.
    return listed > 0 ? 0 : 1;
}
