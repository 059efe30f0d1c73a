// A growing array of plain entries in pages of its own, for logs that may grow to most of a run's
// memory (the result collector's cells): it grows by remapping its pages, never holding two
// copies, and gives back the pages of its tail as it is emptied from the end (ReleaseTail).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

template <class T>
class TPageLog {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    TPageLog() = default;
    ~TPageLog() {
        if (data_ != nullptr) ::munmap(data_, bytes_);
    }
    TPageLog(const TPageLog&) = delete;
    TPageLog& operator=(const TPageLog&) = delete;
    TPageLog(TPageLog&& other) noexcept { Swap(other); }
    // The pages held before go with other.
    TPageLog& operator=(TPageLog&& other) noexcept {
        Swap(other);
        return *this;
    }

    void push_back(const T& entry) {
        if ((size_ + 1) * sizeof(T) > bytes_) Grow();
        data_[size_++] = entry;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }
    // Keeps the first n entries (n at most size()).
    void resize(size_t n) { size_ = std::min(n, size_); }

    // Gives back the whole pages past the last entry; they read as zero if written again.
    void ReleaseTail() {
        static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
        const uintptr_t from =
            (reinterpret_cast<uintptr_t>(data_ + size_) + page - 1) & ~(page - 1);
        const uintptr_t to = (reinterpret_cast<uintptr_t>(data_) + bytes_) & ~(page - 1);
        if (data_ != nullptr && to > from)
            ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    }

private:
    void Swap(TPageLog& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(bytes_, other.bytes_);
    }
    void Grow() {
        const size_t bytes = std::max<size_t>(2 * bytes_, size_t{64} << 10);
        void* p = data_ == nullptr ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                   : ::mremap(data_, bytes_, bytes, MREMAP_MAYMOVE);
        if (p == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<T*>(p);
        bytes_ = bytes;
    }

    T* data_ = nullptr;
    size_t size_ = 0;
    size_t bytes_ = 0;  // mapped
};

}  // namespace engine
