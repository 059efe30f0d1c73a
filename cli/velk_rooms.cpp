// velk-rooms: the log folder browser's lists from the command line; see kRoomsUsage.
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "aircraft/catalogues.h"
#include "aircraft/cp932_text.h"
#include "aircraft/disk.h"
#include "aircraft/errors.h"
#include "aircraft/local_paths.h"
#include "aircraft/log_folder_browser.h"
#include "aircraft/texts.h"
#include "cli/common_text.h"
#include "cli/rooms_options.h"
#include "sjis/convert.h"

namespace {

using cli::RoomsOptions;

// Control bytes would break the line and column structure; nothing else is escaped. The
// catalogues' texts are CP932 (or converted from it, which gives no C1 control); paths are the
// file system's bytes, where a name may hold the C1 controls that a UTF-8 terminal obeys.
using aircraft::Visible;
using cli::VisibleUtf8;

class Printer {
public:
    explicit Printer(RoomsOptions::Encoding encoding) : encoding_(encoding) {}
    // A CP932 text of the catalogues.
    std::string Text(const std::string& cp932) const {
        return Visible(encoding_ == RoomsOptions::Encoding::Sjis
                           ? cp932
                           : aircraft::Cp932ToUtf8Display(cp932));
    }
    // The file system's bytes.
    static std::string Path(const std::string& raw) { return VisibleUtf8(raw); }
    void Line(std::initializer_list<std::string> fields) {
        bool first = true;
        for (const std::string& f : fields) {
            if (!first) out_ += '\t';
            out_ += f;
            first = false;
        }
        out_ += '\n';
    }
    bool Flush() {
        const bool ok = std::fwrite(out_.data(), 1, out_.size(), stdout) == out_.size() &&
                        std::fflush(stdout) == 0;
        if (!ok) std::perror("velk-rooms: stdout");
        out_.clear();
        return ok;
    }

private:
    RoomsOptions::Encoding encoding_;
    std::string out_;
};

void PrintPathError(const aircraft::EPathMessage& e) {
    const size_t at = e.Format.find("%s");
    std::fprintf(stderr, "%s%s%s\n", sjis::Cp932ToUtf8(e.Format.substr(0, at)).c_str(),
                 VisibleUtf8(e.DisplayPath).c_str(),
                 sjis::Cp932ToUtf8(e.Format.substr(at + 2)).c_str());
}

// Messages carry names from files and the command line: shown with control bytes as `?`.
int Fail(const std::string& message) {
    std::fprintf(stderr, "velk-rooms: %s\n", VisibleUtf8(message).c_str());
    return 1;
}

// A name from the command line as a message shows it (messages are UTF-8): in sjis mode one
// given in CP932 is converted, one typed in UTF-8 all the same kept.
std::string ShownName(const std::string& name, RoomsOptions::Encoding encoding) {
    if (encoding != RoomsOptions::Encoding::Sjis) return name;
    char32_t cp;
    for (size_t i = 0; i < name.size();) {
        const size_t n = sjis::DecodeUtf8(name, i, cp);
        if (n == 0) return aircraft::Cp932ToUtf8Display(name);
        i += n;
    }
    return name;
}

std::string UpperBytes(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The first entry in scan order that FORUM names: a GO command, case ignored, or PATIO/NAME
// with NAME as the forums command prints it.
const aircraft::ForumEntry* FindForum(const std::vector<aircraft::ForumEntry>& forums,
                                      const std::string& forum, const Printer& print,
                                      RoomsOptions::Encoding encoding) {
    const bool sjisOut = encoding == RoomsOptions::Encoding::Sjis;
    auto upper = [&](const std::string& s) {
        return sjisOut ? aircraft::UpperAscii(s) : UpperBytes(s);
    };
    const bool patio = UpperBytes(forum.substr(0, 6)) == "PATIO/";
    for (const aircraft::ForumEntry& entry : forums) {
        const bool isPatio = entry.GoCommand == "PATIO";
        if (patio && isPatio && print.Text(entry.ForumName) == forum.substr(6)) return &entry;
        if (!patio && !isPatio && upper(print.Text(entry.GoCommand)) == upper(forum)) return &entry;
    }
    return nullptr;
}

int Run(const RoomsOptions& opt) {
    Printer print(opt.encoding);
    std::string mainFolder, prefix, logFolder, winLogFolder;
    if (!opt.winePrefix.empty()) prefix = aircraft::AbsoluteFolder(opt.winePrefix);
    if (!opt.mainFolder.empty()) {
        mainFolder = aircraft::AbsoluteFolder(opt.mainFolder);
        // As in the window: a main folder inside a prefix has its Windows paths mapped through
        // that prefix, whatever --wine-prefix says.
        if (const std::string own = aircraft::FindPrefixAbove(mainFolder); !own.empty()) {
            if (!prefix.empty() && prefix != own)
                std::fprintf(stderr,
                             "velk-rooms: the main folder lies in the Wine prefix %s; its paths "
                             "are mapped through it, not through %s\n",
                             VisibleUtf8(own).c_str(), VisibleUtf8(prefix).c_str());
            prefix = own;
        }
    } else if (opt.logFolder.empty()) {
        if (prefix.empty()) prefix = aircraft::DefaultWinePrefix();
        if (!prefix.empty()) mainFolder = aircraft::FindAirCraftFolderInPrefix(prefix);
        if (mainFolder.empty()) return Fail("no AirCraft 97 main folder given or found");
    }

    bool noLogFolder = false;
    if (!opt.logFolder.empty()) {
        logFolder = aircraft::AbsoluteFolder(opt.logFolder);
        if (!aircraft::IsKind(logFolder, aircraft::NodeKind::Folder))
            return Fail("log folder not found: " + logFolder);
    } else {
        const aircraft::CmnLogFolderResult found = aircraft::GetCmnLogFolder(mainFolder, prefix);
        winLogFolder = found.WinPath;
        switch (found.Status) {
            case aircraft::CmnLogFolderResult::NoMainFolder:
            case aircraft::CmnLogFolderResult::NoGlobalDat:
                cli::PrintError(aircraft::text::NoGlobalDat());
                return 1;
            case aircraft::CmnLogFolderResult::LogFolderMissing:
                return Fail("log folder not found: " + aircraft::Cp932ToUtf8Display(found.WinPath));
            case aircraft::CmnLogFolderResult::NoLogFolder:
                noLogFolder = true;
                break;
            case aircraft::CmnLogFolderResult::Found:
                logFolder = found.Local;
                break;
        }
    }

    switch (opt.command) {
        case RoomsOptions::Command::Folder:
            print.Line({print.Path(mainFolder), print.Text(winLogFolder), print.Path(logFolder)});
            return print.Flush() ? 0 : 1;
        case RoomsOptions::Command::Forums: {
            std::vector<aircraft::ForumEntry> forums;
            auto printForums = [&] {
                for (const auto& f : forums)
                    print.Line({print.Text(f.GoCommand), print.Text(f.ForumName),
                                print.Path(aircraft::ForumFolderPath(logFolder, f))});
                return print.Flush();
            };
            try {
                if (!noLogFolder) aircraft::SetForum(mainFolder, logFolder, forums);
            } catch (const aircraft::EFileOpenError& e) {
                // The list as the dialog would show it, then the message.
                if (!printForums()) return 1;
                PrintPathError(e);
                return 1;
            }
            return printForums() ? 0 : 1;
        }
        case RoomsOptions::Command::Rooms: {
            std::vector<aircraft::ForumEntry> forums;
            // A PATIO that cannot be listed hides none of the other forums; a forum not found
            // where a folder could not be listed is said so, not just missing.
            std::optional<aircraft::EFileOpenError> unlisted;
            try {
                if (!noLogFolder) aircraft::SetForum("", logFolder, forums);
            } catch (const aircraft::EFileOpenError& e) {
                unlisted = e;
            }
            const aircraft::ForumEntry* forum = FindForum(forums, opt.forum, print, opt.encoding);
            if (forum == nullptr && unlisted) {
                PrintPathError(*unlisted);
                return 1;
            }
            if (forum == nullptr) return Fail("no forum " + ShownName(opt.forum, opt.encoding));
            std::vector<aircraft::RoomEntry> rooms;
            const std::string folder = aircraft::ForumFolderPath(logFolder, *forum);
            auto printRooms = [&] {
                for (const auto& r : rooms)
                    print.Line({print.Text(r.FileName), print.Text(r.RoomName),
                                print.Path(folder + r.RawName)});
                return print.Flush();
            };
            try {
                aircraft::SetRoom(logFolder, *forum,
                                  opt.descending ? aircraft::RoomOrder::Descending
                                                 : aircraft::RoomOrder::Ascending,
                                  rooms);
            } catch (const aircraft::EFileOpenError& e) {
                if (!printRooms()) return 1;
                PrintPathError(e);
                return 1;
            }
            return printRooms() ? 0 : 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    RoomsOptions opt;
    if (const std::optional<int> status = cli::ReadCommandLine(argc, argv, cli::ParseRoomsOptions,
                                                               opt, "velk-rooms", cli::kRoomsUsage))
        return *status;
    try {
        return Run(opt);
    } catch (const aircraft::EPathMessage& e) {
        PrintPathError(e);
        return 1;
    } catch (const EVelkError& e) {
        cli::PrintError(e.Message());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fputs("velk-rooms: out of memory\n", stderr);
        return 1;
    }
}
