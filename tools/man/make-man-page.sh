#!/usr/bin/env bash
# Writes the manual page of one of our programs with help2man, from the
# program's own --help and --version, plus the sections in INCLUDE.
#   make-man-page.sh PROGRAM-FILE NAME SUMMARY VERSION INCLUDE OUTPUT
# help2man reads "Usage:", "Options:" and "Heading:" sections; trelkctl lays its
# --help out as a manual page already, so this script hands help2man that page
# with its headings renamed, and every command's own page as COMMANDS.
set -euo pipefail
if [ "${1:-}" = "--as-program" ]; then
    # help2man calls this script as the program: PROGRAM-FILE NAME VERSION then --help or --version.
    program=$2 name=$3 version=$4 request=$5
    if [ "$request" = "--version" ]; then
        echo "$name $version"
        exit 0
    fi
    if [ "$name" != "trelkctl" ]; then
        "$program" --help | sed "s|^Usage: .*$name |Usage: $name |"
        exit 0
    fi
    "$program" --help | awk -v name="$name" '
        /^[A-Z][A-Z ]+$/ { section = $0; if (section != "NAME") print ""; started = 0
                           if (section == "OPTIONS") print "Options:"
                           next }
        section == "NAME" { next }
        section == "SYNOPSIS" { sub(/^ +/, ""); if ($0 == "") next
                                print (started ? "  or:  " : "Usage: ") $0; started = 1; next }
        section == "DESCRIPTION" { sub(/^       /, ""); print; next }
        section == "EXIT STATUS" || section == "EXAMPLES" { next }  # written into the include, laid out there
        { print }'
    exit 0
fi

program=$1 name=$2 summary=$3 version=$4 include=$5 output=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat "$include" >"$work/include.h2m"
if [ "$name" = "trelkctl" ]; then
    roff_text() { sed 's/\\/\\\\/g; s/-/\\-/g; s/^\./\\\&./'; }
    # Each example of a page as a paragraph of its own: a line that starts a command,
    # with the indented lines below it (a script's lines, say).
    example_paragraphs() {
        sed -n '/^EXAMPLES/,$p' | sed '1d' | sed 's/^       //' | roff_text |
            awk 'NF == 0 { next }
                 /^[^ ]/ { if (open) print ".fi"; print ".PP"; print ".nf"; open = 1 }
                 { print }
                 END { if (open) print ".fi" }'
    }
    {
        echo "[EXIT STATUS]"
        echo ".nf"
        "$program" --help | sed -n '/^EXIT STATUS/,/^$/p' | sed '1d;$d' | sed 's/^       //' | roff_text
        echo ".fi"
        echo "[EXAMPLES]"
        "$program" --help | example_paragraphs
        echo "[COMMANDS]"
        for command in $("$program" --help | awk '/^ *Commands:/ { on = 1; next } on && /^$/ { on = 0 } on { print $1 }'); do
            echo ".SS $command"
            echo ".nf"
            "$program" help "$command" | sed -n '/^SYNOPSIS/,/^EXIT STATUS/p' | sed '$d' | roff_text
            echo ".fi"
            echo ".PP"
            echo "Examples:"
            "$program" help "$command" | example_paragraphs
        done
    } >>"$work/include.h2m"
fi
# Named as the program: help2man takes the page's name from the file it runs.
mkdir "$work/bin"
cat >"$work/bin/$name" <<WRAPPER
#!/usr/bin/env bash
exec "$(realpath "$0")" --as-program "$program" "$name" "$version" "\$1"
WRAPPER
chmod +x "$work/bin/$name"
help2man --no-info --name="$summary" --include="$work/include.h2m" --output="$output" "$work/bin/$name"
