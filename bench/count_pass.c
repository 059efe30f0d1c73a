/* The limit of a counting pass: reads a log into one buffer, cuts it into lines at CR LF, CR
 * and LF, and counts every line's visible characters with the tally's rules in a plain byte
 * loop. Prints the line count and the character count. velk-tally's benchmark reference.
 *
 * usage: velk-count-pass LOG */
#include <stdio.h>
#include <stdlib.h>

static long long CountChars(const unsigned char* p, const unsigned char* end) {
    long long n = 0;
    while (p < end) {
        const unsigned char c = *p;
        if (c <= 0x20) {
            ++p;
        } else if (c <= 0x5F || (c >= 0x61 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF)) {
            ++n;
            ++p;
        } else {
            const unsigned char d = p + 1 < end ? p[1] : 0;
            n += c > 0x81 || (c == 0x81 && d > 0x40);
            p += p + 1 < end ? 2 : 1;
        }
    }
    return n;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: velk-count-pass LOG\n");
        return 2;
    }
    FILE* f = fopen(argv[1], "rb");
    if (f == NULL) {
        perror(argv[1]);
        return 1;
    }
    size_t cap = 1 << 20, size = 0, n;
    unsigned char* buf = malloc(cap);
    while (buf != NULL && (n = fread(buf + size, 1, cap - size, f)) > 0) {
        size += n;
        if (size == cap) buf = realloc(buf, cap *= 2);
    }
    if (buf == NULL || ferror(f)) {
        fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    fclose(f);
    long long lines = 0, chars = 0;
    const unsigned char* p = buf;
    const unsigned char* const end = buf + size;
    while (p < end) {
        const unsigned char* e = p;
        while (e < end && *e != '\r' && *e != '\n') ++e;
        chars += CountChars(p, e);
        ++lines;
        p = e;
        if (p < end) {
            if (*p == '\r' && p + 1 < end && p[1] == '\n') ++p;
            ++p;
        }
    }
    printf("%lld lines, %lld characters\n", lines, chars);
    free(buf);
    return 0;
}
