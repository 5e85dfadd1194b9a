#!/usr/bin/env bash
# The installed shell completions, run by the shells themselves: bash through bash-completion's
# own loader, which finds them in XDG_DATA_DIRS; zsh in a terminal of its own (zpty), with the
# vendor folder on its fpath, pressing Tab (zsh-tab); fish, which finds them in XDG_DATA_DIRS, through
# `complete -C`. They are also byte for byte the files the build wrote.
#   completions.sh STAGE_DIR BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
stage=$1 build=$2
for shell in bash zsh fish; do
    command -v $shell >/dev/null || fail "$shell is not installed (scripts/setup test installs it)"
done
bash_completion=/usr/share/bash-completion/bash_completion
[ -r $bash_completion ] || fail "bash-completion is not installed (scripts/setup test installs it)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Nothing of the user's own shells: their settings, completions and history.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -p "$HOME"
export XDG_DATA_DIRS=$stage/usr/share
# fish completes only a command it finds.
export PATH=$stage/usr/bin:$PATH

for file in bash/hushpad bash/hushpad-cli zsh/_hushpad zsh/_hushpad-cli fish/hushpad.fish \
    fish/hushpad-cli.fish; do
    case $file in
    bash/*) installed=usr/share/bash-completion/completions/${file#*/} ;;
    zsh/*) installed=usr/share/zsh/vendor-completions/${file#*/} ;;
    fish/*) installed=usr/share/fish/vendor_completions.d/${file#*/} ;;
    esac
    cmp -s "$build/completions/$file" "$stage/$installed" ||
        fail "$installed is not the completion the build wrote ($file)"
done

# What the command line holds before Tab, and the word Tab completes its last word to.
cases=(
    'hushpad-cli enc|encrypt'
    'hushpad-cli encrypt --key-f|--key-file'
    'hushpad-cli --key-f|--key-file'
    'hushpad-cli decrypt --iden|--identity'
    'hushpad-cli keygen --out|--output'
    'hushpad-cli public|public-key'
    'hushpad --enc|--encrypt'
    'hushpad --ver|--version'
)

# bash: bash-completion loads the file when a command without a completion is first completed;
# `complete -p` names the function, which fills COMPREPLY from COMP_WORDS.
bash_complete() {
    bash --norc --noprofile -c '
        . "$1"
        line=$2
        read -ra words <<<"$line"
        __load_completion "${words[0]}" || exit 3
        registered=$(complete -p "${words[0]}") || exit 4
        [[ $registered =~ -F\ ([^ ]+) ]] || exit 5
        COMP_WORDS=("${words[@]}") COMP_CWORD=$((${#words[@]} - 1))
        COMP_LINE=$line COMP_POINT=${#line}
        "${BASH_REMATCH[1]}" "${words[0]}" "${words[-1]}" "${words[-2]}"
        printf "%s\n" "${COMPREPLY[@]}"' bash "$bash_completion" "$1"
}

# zsh: typed into an interactive zsh, Tab pressed (zsh-tab).
lines=()
for case in "${cases[@]}"; do
    lines+=("${case%|*}")
done
timeout 60 "$(dirname "$0")/zsh-tab" "$stage/usr/share/zsh/vendor-completions" "${lines[@]}" \
    >"$work/zsh" || fail "zsh could not complete in a terminal of its own (status $?)"
mapfile -t zsh_results <"$work/zsh"

for i in "${!cases[@]}"; do
    line=${cases[i]%|*} want=${cases[i]#*|}
    got=$(bash_complete "$line") || fail "bash did not load the completion of '$line' (status $?)"
    [ "$got" = "$want" ] || fail "bash completes '$line' to '$got', expected '$want'"

    [ "${zsh_results[i]-}" = "${line% *} $want " ] ||
        fail "zsh completes '$line' to '${zsh_results[i]-}', expected '${line% *} $want '"

    got=$(fish -c "complete -C '$line'" | cut -f1) || fail "fish cannot complete '$line'"
    [ "$got" = "$want" ] || fail "fish completes '$line' to '$got', expected '$want'"
done

# The argument of an option: files for a file, the passphrase's numbers of words.
touch "$work/key.txt"
got=$(bash_complete "hushpad-cli encrypt --key-file $work/key")
[ "$got" = "$work/key.txt" ] || fail "bash offers for --key-file: $got"
got=$(fish -c "complete -C 'hushpad-cli encrypt --key-file $work/key'" | cut -f1)
[ "$got" = "$work/key.txt" ] || fail "fish offers for --key-file: $got"
got=$(bash_complete "hushpad-cli passphrase --words 2" | tr '\n' ' ')
[ "$got" = "20 " ] || fail "bash offers for --words 2: $got"
echo "completions: ${#cases[@]} lines completed alike by bash, zsh and fish"
