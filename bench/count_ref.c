/* The careful counting pass, velk-tally's benchmark reference: what any tally must at least do.
 * Reads the log in blocks of 1 MiB into one buffer and, in one walk through a table of byte
 * classes, counts its lines (CR LF, a lone CR and a lone LF each end one; a last line without
 * a line end counts) and the visible characters of every line by the tally's rules: a byte up to
 * 0x20 counts nothing; 0x21-0x5F, 0x61-0x7E and 0xA1-0xDF count one; any other byte takes the
 * next as its second byte (not a line end, which ends the pair) and the pair counts one when it
 * sorts after 0x81 0x40. Memory: one block.
 *
 * usage: velk-count-ref LOG      prints "LINES lines, CHARS characters" */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

enum { kBlock = 1 << 20 };
enum { kBlank, kSingle, kPair };

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: velk-count-ref LOG\n");
        return 2;
    }
    unsigned char classes[256];
    for (int b = 0; b < 256; ++b) {
        if (b <= 0x20)
            classes[b] = kBlank;
        else if (b <= 0x5F || (b >= 0x61 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF))
            classes[b] = kSingle;
        else
            classes[b] = kPair;
    }
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        perror(argv[1]);
        return 1;
    }
    /* One byte before the block keeps the previous block's last byte: an LF right after a CR
     * ends no line. */
    unsigned char* const buffer = malloc(kBlock + 1);
    unsigned char* const block = buffer + 1;
    if (buffer == NULL) {
        fputs("velk-count-ref: out of memory\n", stderr);
        return 1;
    }
    unsigned long long lines = 0, chars = 0;
    int held = -1;        /* a pair's first byte that ended the previous block */
    unsigned last = '\n'; /* the last byte read */
    unsigned long long size = 0;
    ssize_t n;
    while ((n = read(fd, block, kBlock)) > 0) {
        const unsigned char* p = block;
        const unsigned char* const end = block + n;
        size += (unsigned long long)n;
        block[-1] = (unsigned char)last;
        last = end[-1];
        if (held >= 0) {
            const unsigned d = *p;
            chars += held > 0x81 || (held == 0x81 && d > 0x40);
            p += d != '\r' && d != '\n';
            held = -1;
        }
        while (p < end) {
            const unsigned c = *p;
            switch (classes[c]) {
                case kBlank:
                    lines += (c == '\r') | ((c == '\n') & (p[-1] != '\r'));
                    ++p;
                    break;
                case kSingle:
                    ++chars;
                    ++p;
                    break;
                default:
                    if (p + 1 == end) {
                        held = (int)c;
                        ++p;
                    } else {
                        const unsigned d = p[1];
                        chars += (c > 0x81) | ((c == 0x81) & (d > 0x40));
                        /* A branch, not arithmetic: the next address must not wait for d. */
                        if (d == '\r' || d == '\n')
                            ++p;
                        else
                            p += 2;
                    }
            }
        }
    }
    if (n < 0) {
        perror(argv[1]);
        return 1;
    }
    if (held >= 0) chars += held > 0x81;
    lines += last != '\r' && last != '\n';
    close(fd);
    free(buffer);
    printf("%llu lines, %llu characters\n", lines, chars);
    return 0;
}
