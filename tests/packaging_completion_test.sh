#!/bin/bash
# The bash completions as bash-completion runs them: for each program, the options offered for
# "-" are those its --help names (so the two never drift apart), and a table of lines and what
# each completes to: option values, files, velk-rooms' commands and the forums that
# `velk-rooms forums` lists for the installation the line names.
# usage: packaging_completion_test.sh COMPLETIONS_DIR SAMPLES_DIR NAME=PROGRAM...
set -u
completions=$1 samples=$2
shift 2
framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
    echo "SKIP: bash-completion is not installed ($framework)"
    exit 77
fi
# shellcheck disable=SC1090
. "$framework"
export LC_ALL=C.UTF-8
passed=0 failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

# The words of LINE as bash hands them to a completion: split at blanks outside quotes, each
# word's quotes and backslashes kept as typed.
split_line() {
    local line=$1 word="" c quote="" i
    COMP_WORDS=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        if [[ -n $quote ]]; then
            [[ $c == "$quote" ]] && quote=""
            word+=$c
        elif [[ $c == \\ ]]; then
            word+=${line:i:2}
            ((i++))
        elif [[ $c == "'" || $c == '"' ]]; then
            quote=$c
            word+=$c
        elif [[ $c == " " ]]; then
            [[ -n $word ]] && COMP_WORDS+=("$word")
            word=""
        else
            word+=$c
        fi
    done
    COMP_WORDS+=("$word")
}

# What bash offers for LINE (the cursor at its end), one candidate a line, sorted.
complete_line() {
    local line=$1 name
    COMP_LINE=$line
    COMP_POINT=${#line}
    split_line "$line"
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    name=$(basename "${COMP_WORDS[0]}")
    "_${name//-/_}" "$name" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

declare -A program
for pair in "$@"; do
    name=${pair%%=*}
    program[$name]=${pair#*=}
    if [ ! -r "$completions/$name" ]; then
        fail "$name has no completion: write $completions/$name"
        continue
    fi
    # shellcheck disable=SC1090
    . "$completions/$name"
    want=$("${program[$name]}" --help | grep -oE '(^|[^A-Za-z0-9_\\-])--?[A-Za-z][A-Za-z0-9-]*' |
        sed 's/^[^-]*//' | LC_ALL=C sort -u)
    got=$(complete_line "${program[$name]} -" | grep -v '^--$')
    if [ "$got" = "$want" ]; then
        passed=$((passed + 1))
    else
        fail "$name: the options offered are not those of --help:"
        diff <(echo "$want") <(echo "$got")
    fi
done

cd "$(mktemp -d)" || exit 1
trap 'rm -rf "$PWD"' EXIT
mkdir logs
touch a.log b.log logs/c.log
ln -s "$samples/aircraft" ac
# Reads a table of PROGRAM|THE LINE AFTER ITS NAME|WHAT IT COMPLETES TO (sorted, joined by
# spaces; empty: nothing). The lines of a program not given (a build without the window) are
# left out.
check_lines() {
    local name line want got
    while IFS='|' read -r name line want; do
        [ -n "${program[$name]-}" ] || continue
        got=$(complete_line "${program[$name]} $line" | tr '\n' ' ' | sed 's/ $//')
        if [ "$got" = "$want" ]; then
            passed=$((passed + 1))
        else
            fail "'$name $line' gave '$got', not '$want'"
        fi
    done
}
check_lines <<'LINES'
velk-tally|--by |chars posts
velk-tally|--by p|posts
velk-tally|--by=|chars posts
velk-tally|--format |csv html json text
velk-tally|--format=j|json
velk-tally|--encoding |sjis utf-8
velk-tally|--input-encoding |auto euc-jp sjis utf-8
velk-tally|--input-encoding e|euc-jp
velk-tally|--dates |
velk-tally|--quote |
velk-tally|--verb|--verbose
velk-tally|-o |a.log ac b.log logs
velk-tally|--by chars |a.log ac b.log logs
velk-tally|logs/|logs/c.log
velk-tally|-- -|
velk-posts|--format |csv json text
velk-posts|--encoding=|sjis utf-8
velk-posts|--input-encoding |auto euc-jp sjis utf-8
velk-posts|--member |
velk-posts|--grep |
velk-posts|--ful|--full
velk-posts|-o |a.log ac b.log logs
velk-posts|--full |a.log ac b.log logs
velk-match|-|-- --fuzzy --help --hex --lf
velk-match|--hex |
velk-match|pattern -|
velk|-platform |offscreen xcb
velk|--v|--version
velk||a.log ac b.log logs
velk-rooms||folder forums rooms
velk-rooms|--encoding |sjis utf-8
velk-rooms|--main-folder |ac logs
velk-rooms|--main-folder ac |folder forums rooms
velk-rooms|--main-folder ac rooms |FHOBBY FTEST PATIO/星空の部屋
velk-rooms|--main-folder ac rooms f|FHOBBY FTEST
velk-rooms|--main-folder=ac rooms ft|FTEST
velk-rooms|rooms --main-folder ac P|PATIO/星空の部屋
velk-rooms|--main-folder ac --desc rooms |FHOBBY FTEST PATIO/星空の部屋
velk-rooms|--main-folder ac rooms FTEST |
velk-rooms|--main-folder ac forums |
velk-rooms|--log-folder ac/Log rooms |FHOBBY FTEST PATIO/星空の部屋
velk-rooms|--main-folder no-such rooms |
velk-rooms|rooms -|-- --desc --encoding --help --log-folder --main-folder --wine-prefix
velk-rooms|forums -|-- --encoding --help --log-folder --main-folder --wine-prefix
LINES

# Folders whose names a shell would otherwise read: typed quoted or escaped, they name the
# installation as the program will get it, and nothing in them is ever run.
mkdir odd
ln -s "$samples/aircraft" "odd/my ac"
# shellcheck disable=SC2016 # these names are the text they show
ln -s "$samples/aircraft" 'odd/it'\''s $(touch ran)'
# shellcheck disable=SC2016
ln -s "$samples/aircraft" 'odd/`touch ran`*'
check_lines <<'LINES'
velk-rooms|--main-folder odd/my\ ac rooms ft|FTEST
velk-rooms|--main-folder 'odd/my ac' rooms ft|FTEST
velk-rooms|--main-folder "odd/my ac" rooms ft|FTEST
velk-rooms|--main-folder="odd/my ac" rooms ft|FTEST
velk-rooms|--main-folder odd/my' 'ac rooms ft|FTEST
velk-rooms|--main-folder "$PWD/odd/my ac" rooms ft|FTEST
velk-rooms|--main-folder ${PWD}/odd/my\ ac rooms ft|FTEST
velk-rooms|--log-folder odd/'my ac'/Log rooms P|PATIO/星空の部屋
velk-rooms|--main-folder 'odd/it'\''s $(touch ran)' rooms ft|FTEST
velk-rooms|--main-folder "odd/it's \$(touch ran)" rooms ft|FTEST
velk-rooms|--main-folder odd/it\'s\ \$\(touch\ ran\) rooms ft|FTEST
velk-rooms|--main-folder "odd/it's $(touch ran)" rooms ft|
velk-rooms|--main-folder 'odd/`touch ran`*' rooms ft|FTEST
velk-rooms|--main-folder "odd/\`touch ran\`*" rooms ft|FTEST
velk-rooms|--main-folder "odd/`touch ran`*" rooms ft|
velk-rooms|--main-folder ac rooms 'pat|PATIO/星空の部屋
velk-rooms|--main-folder ac rooms "f|FHOBBY FTEST
LINES
[ -e ran ] && fail "a folder's name typed on the line was run as a command"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
