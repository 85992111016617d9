#!/bin/sh
# make_font must refuse every malformed source and write no font for it, and
# must accept a good one. Usage: check_make_font.sh <make_font>
gen=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
fail=0
row='......'
rows7="$row\n$row\n$row\n$row\n$row\n$row\n$row\n"

expect() {  # expect <ok|bad> <name> <source text>
    printf "$3" > "$dir/$2.txt"
    "$gen" "$dir/$2.txt" "$dir/$2.tft" 2>"$dir/$2.err"
    rc=$?
    if [ "$1" = ok ]; then
        [ $rc -eq 0 ] && [ "$(wc -c < "$dir/$2.tft")" -eq 2048 ] || { echo "FAIL $2: good source refused"; cat "$dir/$2.err"; fail=1; }
    else
        [ $rc -ne 0 ] && [ ! -e "$dir/$2.tft" ] || { echo "FAIL $2: bad source accepted"; fail=1; }
    fi
}

expect ok   good        "; note\ncode 65 'A'\n#.....\n$row\n$row\n$row\n$row\n$row\n.....#\r\n\ncode 66\n$rows7"
expect bad  short_rows  "code 65\n$row\n$row\n\ncode 66\n$rows7"
expect bad  short_eof   "code 65\n$row\n"
expect bad  extra_row   "code 65\n$rows7$row\n"
expect bad  narrow      "code 65\n#####\n$row\n$row\n$row\n$row\n$row\n$row\n"
expect bad  wide        "code 65\n#######\n$row\n$row\n$row\n$row\n$row\n$row\n"
expect bad  bad_dot     "code 65\n..x...\n$row\n$row\n$row\n$row\n$row\n$row\n"
expect bad  duplicate   "code 65\n$rows7\ncode 65\n$rows7"
expect bad  out_of_range "code 256\n$rows7"
expect bad  bad_number  "code 6x\n$rows7"
expect bad  no_header   "$rows7"
[ $fail -eq 0 ] && echo "make_font: all source checks passed"
exit $fail
