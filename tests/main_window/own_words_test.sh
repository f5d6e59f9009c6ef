#!/bin/sh
# The program's own words in the user's language: --help (with the words of Qt's parser) and
# the line where no window can be opened, in German and French; English elsewhere. The
# locales come from the translation_locales fixture (LOCPATH).
#
#   own_words_test.sh PROGRAM
set -eu

program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# LANG, the expected help words, the expected start of the line without a display.
while IFS='|' read -r lang help option no_window; do
    out=$(env -u LC_ALL -u LC_MESSAGES -u LANGUAGE LANG="$lang" "$program" --help)
    echo "$out" | grep -q -F "$help" || fail "$lang: --help is not in its language:
$out"
    echo "$out" | grep -q -F -e "$option" || fail "$lang: Qt's words of --help are not there:
$out"
    code=0
    env -u LC_ALL -u LC_MESSAGES -u LANGUAGE -u DISPLAY -u WAYLAND_DISPLAY LANG="$lang" \
        QT_QPA_PLATFORM=xcb "$program" >out 2>err </dev/null || code=$?
    [ "$code" -eq 1 ] || fail "$lang: without a display, exit code $code"
    grep -q -F "$no_window" err || fail "$lang: the line without a display is: $(cat err)"
done <<'TABLE'
de_DE.UTF-8|Merkt sich, wer Ihre Sachen hat|Zeigt diese Hilfe an.|lendlist: kann kein Fenster öffnen:
fr_FR.UTF-8|Retient qui a vos affaires|Affiche cette aide.|lendlist : impossible d’ouvrir une fenêtre :
C.UTF-8|Remembers who has your things|Displays this help.|lendlist: cannot open a window:
TABLE
echo "own words in German, French and English"
