// The bytes of one log as CP932, whatever it is stored in: what the log reader cuts into lines.
//
// A CP932 log is handed on as read, straight into the reader's buffer. A UTF-8 or EUC-JP log is
// converted as it streams, before any line is cut, so that every rule of the tally meets the same
// bytes as in the CP932 original; a UTF-8 byte order mark at the start is left out. Conversion is
// a table lookup per character, the tables holding what glibc's iconv gives for each character
// (UTF-8 to CP932, and glibc's EUC-JP-MS to CP932), asked once per process; where the processor
// has the vector instructions for it, 64 bytes at a time (engine/convert_steps.h), one character
// at a time where those steps leave off. A character without a
// CP932 form and an invalid sequence (the largest part of one that could have been valid) each
// become one 〓 (81AC), which counts as one visible character; they are counted, with the line of
// the first of each kind. A sequence split between two reads is converted whole.
//
// With TInputEncoding::Auto the encoding is recognised from the log's first bytes
// (RecogniseLogEncoding): bytes up to 0x7F pass as they are, since they read the same in every
// encoding, until the first byte above 0x7F; the window from there decides, read ahead as far as
// kRecognitionWindow. Memory: a block of input and, while recognising, the window beyond it.
//
// Conversion costs as much again as cutting and counting the lines, and both would sit on the
// reader's one thread. So, when allowed (ahead) and the log is a regular file, a converted log
// is converted on a thread of its own, at most kAhead blocks ahead of what has been handed over;
// what Reading, FirstNoFormAt, FirstInvalidAt and BytesRead tell is what they were when the
// bytes handed over last had been converted, as without the thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/log_encoding.h"

namespace engine {

struct TConvertSteps;

// What ends a wait for input that does not come (a FIFO without a writer, a silent pipe or
// terminal): input other than a regular file is waited for in slices of kWaitSliceMs, and once
// either flag is true the wait ends with ERunCancelled. A regular file is read straight.
struct TReadStops {
    const std::atomic<bool>* cancel = nullptr;   // the run's
    const std::atomic<bool>* closing = nullptr;  // the reader's own end
};

class TLogSource {
public:
    static constexpr int kWaitSliceMs = 50;

    // fd stays open; name stands for the log in read failures. blockSize: how much is read at a
    // time. ahead: a converted log may be converted ahead on a thread of its own. fd may be
    // non-blocking: input not there yet is waited for all the same.
    TLogSource(int fd, const std::string& name, TInputEncoding encoding, size_t blockSize,
               bool ahead = false, TReadStops stops = {});
    ~TLogSource();
    TLogSource(const TLogSource&) = delete;
    TLogSource& operator=(const TLogSource&) = delete;

    // Fills dst with up to room bytes of CP932 text; 0 only at the end of the log. Raises
    // EReadError "ﾌｧｲﾙ %s を読み込めません" when a read fails.
    size_t Read(char* dst, size_t room);
    // How the log has been read so far; whole once Read has returned 0. The lines of the first
    // 〓 of each kind are left at 0: the reader, which cuts the lines, tells them from
    // FirstNoFormAt and FirstInvalidAt.
    const TLogReading& Reading() const { return shown_.reading; }
    // Where the first 〓 of each kind stands among the bytes Read has given (0 for the first),
    // or kNowhere.
    static constexpr uint64_t kNowhere = UINT64_MAX;
    uint64_t FirstNoFormAt() const { return shown_.firstNoFormAt; }
    uint64_t FirstInvalidAt() const { return shown_.firstInvalidAt; }
    // The bytes read from the log so far, as stored (before conversion): a run's progress.
    uint64_t BytesRead() const { return shown_.bytesRead; }
    // Blocks converted ahead at most.
    static constexpr size_t kAhead = 4;
    // Whether UTF-8 and EUC-JP convert in steps of 64 bytes where the processor runs them (as by
    // default), or one character at a time only: the steps' reference. Before the first Read.
    void UseSteps(bool use) { useSteps_ = use; }

private:
    enum class TMode { Undecided, Raw, Convert };
    // What the getters tell.
    struct TState {
        TLogReading reading;
        uint64_t firstNoFormAt = kNowhere, firstInvalidAt = kNowhere;
        uint64_t bytesRead = 0;
    };
    // A block converted ahead; len 0 ends the log (failure set when a read failed).
    struct TChunk {
        std::unique_ptr<char[]> data;
        size_t len = 0;
        TState state;
        std::exception_ptr failure;
    };

    // Read without the thread.
    size_t ReadHere(char* dst, size_t room);
    TState Current() const;
    void StartAhead();
    void Ahead();  // the thread
    size_t ReadAhead(char* dst, size_t room);

    enum class TStop { kInput, kOut, kCut, kMark };

    // Reads more input after what is held; false at the end of the log.
    bool ReadInput();
    // One read of up to n bytes from the log, waiting for input; 0 at its end.
    size_t ReadFd(char* dst, size_t n);
    size_t ReadRaw(char* dst, size_t room);
    size_t ReadUndecided(char* dst, size_t room);
    void Decide(TLogEncoding encoding, bool given);
    // Converts held input into to (cap bytes, at least 16); returns how many bytes it wrote, 0
    // when there is nothing left to convert.
    size_t Convert(char* to, size_t cap);
    TStop RunUtf8();
    TStop RunEuc();
    // Converts in steps (convert, ConvertUtf8Steps or ConvertEucSteps, with its table) from
    // in_[i] into to_[o], advancing both; where they refuse, sets stepsFrom_.
    using TStepsFn = TConvertSteps (*)(const unsigned char*, size_t, char*, size_t,
                                       const uint16_t*);
    void TakeSteps(TStepsFn convert, const uint16_t* table, size_t& i, size_t& o);
    // One 〓 for the len bytes held first: invalid, or a character without a CP932 form.
    void Mark(size_t len, bool invalid);
    // Hands over held bytes as they are.
    size_t Pass(char* dst, size_t room, size_t end);

    int fd_;
    bool waits_ = false;  // input that may not come: waited for in slices
    TReadStops stops_;
    std::string name_;
    size_t block_;
    TMode mode_ = TMode::Raw;
    TLogReading reading_;
    bool atStart_ = true;
    bool eof_ = false;
    // Input held: [inAt_, inEnd_) of in_.
    std::unique_ptr<char[]> in_;
    size_t inCap_ = 0, inAt_ = 0, inEnd_ = 0;
    // Converted output not yet handed over, when the room given was small: [outAt_, outEnd_).
    std::unique_ptr<char[]> out_;
    size_t outAt_ = 0, outEnd_ = 0;
    // Where Convert writes: to_[toEnd_] on, at most toCap_ bytes.
    char* to_ = nullptr;
    size_t toEnd_ = 0, toCap_ = 0;
    // The conversion tables (built once, shared by every log).
    const uint16_t* utf8Table_ = nullptr;
    const uint16_t* utf8Fast2_ = nullptr;  // by the code point of two bytes
    const uint16_t* utf8Fast3_ = nullptr;  // of three
    const uint16_t* utf8Steps_ = nullptr;  // for ConvertUtf8Steps, where it runs
    const uint16_t* eucSteps_ = nullptr;   // for ConvertEucSteps
    bool useSteps_ = true;
    // Where in the log (as read, before conversion) the steps may run again after they refused;
    // how much the next refusal holds back.
    uint64_t stepsFrom_ = 0;
    size_t stepsBackOff_ = 64;
    const uint16_t* eucPairs_ = nullptr;  // A1-FE A1-FE
    const uint16_t* eucPairsFast_ = nullptr;
    const uint16_t* eucTriples_ = nullptr;  // 8F A1-FE A1-FE
    struct {
        size_t len;
        bool invalid;
    } mark_{0, false};
    // The bytes produced before to_ (passed on or converted), and where the first 〓 of each
    // kind went.
    uint64_t produced_ = 0;
    uint64_t firstNoFormAt_ = kNowhere, firstInvalidAt_ = kNowhere;
    uint64_t bytesRead_ = 0;
    TState shown_;
    // Converting ahead: the thread fills ready_ and takes empty blocks from spare_; the caller
    // reads front_ from at_.
    bool aheadAllowed_ = false;
    bool aheadStarted_ = false;
    struct {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<TChunk> ready;
        std::vector<std::unique_ptr<char[]>> spare;
        bool stop = false;
        std::thread thread;
    } ahead_;
    TChunk front_;
    bool hasFront_ = false;
    size_t at_ = 0;
};

}  // namespace engine
