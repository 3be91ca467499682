#!/usr/bin/env bash
# The Debian packages as a user gets them.
#
#   package_test.sh make WORK CPACK CONFIG   make both packages into WORK/debs
#                                            and unpack them into WORK/root
#   package_test.sh lintian-PACKAGE WORK     lintian: no error and no warning
#   package_test.sh depends WORK             the dependencies found for each
#   package_test.sh cli WORK VERSION         the unpacked console program runs
#   package_test.sh window WORK VERSION      the unpacked window program starts
set -euo pipefail

check=$1
work=$2
debs=$work/debs
root=$work/root

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

deb() { # the one package file named $1
  local found=("$debs/$1"_*.deb)
  [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] || fail "no single $1 package in $debs"
  echo "${found[0]}"
}

case $check in
  make)
    rm -rf "$work"
    mkdir -p "$debs" "$root"
    "$3" --config "$4" -B "$debs" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
    for p in quillmere-cli quillmere; do
      dpkg-deb -x "$(deb "$p")" "$root"
      echo "$p: $(basename "$(deb "$p")")"
    done
    ;;

  lintian-*)
    package=${check#lintian-}
    # Every tag is listed, the informational and the overridden ones too;
    # an error or a warning fails. (lintian's own --fail-on would count the
    # overridden ones once they are shown.)
    report=$(lintian --fail-on none --display-info --show-overrides --tag-display-limit 0 "$(deb "$package")") ||
      fail "lintian did not run"
    echo "$report"
    ! grep -q '^[EW]: ' <<<"$report" || fail "lintian reports errors or warnings on $package"
    ;;

  depends)
    cli=$(dpkg-deb -f "$(deb quillmere-cli)" Depends)
    window=$(dpkg-deb -f "$(deb quillmere)" Depends)
    echo "quillmere-cli Depends: $cli"
    echo "quillmere Depends: $window"
    [[ $cli == *libc6* && $cli == *libstdc++6* ]] || fail "quillmere-cli lacks its C and C++ libraries"
    [[ ${cli,,} != *qt* ]] || fail "quillmere-cli depends on Qt"
    for needed in libqt6widgets6 libqt6gui6 libqt6core6 qt6-translations-l10n; do
      [[ $window == *"$needed"* ]] || fail "quillmere does not depend on $needed"
    done
    ;;

  cli)
    version=$3
    cli=$root/usr/bin/quillmere-cli
    [ "$("$cli" --version)" = "quillmere-cli $version" ] || fail "quillmere-cli --version"
    [ "$("$cli" --help | tail -n 1)" = "主页：http://www.example.com" ] || fail "the help does not end with the home page"

    folder=$work/notes
    mkdir -p "$folder/sub"
    printf '\xEF\xBB\xBF第一行\r\n第二行' >"$folder/笔记.txt"
    printf 'GIF89a\x02\x00\x03\x00\x80\x00\x00' >"$folder/sub/picture.gif"
    status=0
    "$cli" -e utf-8 "$folder" 2>"$work/cli.err" || status=$?
    cat "$work/cli.err"
    [ "$status" -eq 0 ] || fail "quillmere-cli ended with $status"
    [ "$(tail -n 1 "$work/cli.err")" = "已经干完！" ] || fail "the run did not say it was done"
    grep -q '第二行' "$folder/笔记.html" || fail "the text's page lacks its text"
    grep -q 'width="2" height="3"' "$folder/sub/picture.html" || fail "the picture's page lacks its size"

    for page in man1/quillmere-cli.1.gz zh_CN/man1/quillmere-cli.1.gz; do
      gzip -t "$root/usr/share/man/$page" || fail "manual page $page"
    done
    zcat "$root/usr/share/man/zh_CN/man1/quillmere-cli.1.gz" | grep -q '把文件夹中的文本文件和图片转换成网页' ||
      fail "the Chinese manual page is not Chinese"
    # The completion offers the options and the two encodings.
    completion=$root/usr/share/bash-completion/completions/quillmere-cli
    offered=$(bash -c '
      source /usr/share/bash-completion/bash_completion
      source "$1"
      COMP_WORDS=(quillmere-cli --enc); COMP_CWORD=1; COMP_LINE="quillmere-cli --enc"; COMP_POINT=${#COMP_LINE}
      _quillmere_cli; echo "${COMPREPLY[*]}"
      COMP_WORDS=(quillmere-cli -e ""); COMP_CWORD=2; COMP_LINE="quillmere-cli -e "; COMP_POINT=${#COMP_LINE}
      _quillmere_cli; echo "${COMPREPLY[*]}"' completion "$completion")
    [ "$offered" = $'--encoding\ngb2312 utf-8' ] || fail "completion offered: $offered"
    ;;

  window)
    version=$3
    window=$root/usr/bin/quillmere
    [ "$(QT_QPA_PLATFORM=offscreen "$window" --version)" = "quillmere $version" ] || fail "quillmere --version"
    QT_QPA_PLATFORM=offscreen "$window" --help | grep -q '^用法：' || fail "quillmere --help is not Chinese"
    entry=$(ls "$root"/usr/share/applications/*.desktop)
    id=$(basename "$entry" .desktop)
    grep -qx "Icon=$id" "$entry" || fail "the desktop entry's icon is not named $id"
    grep -qx "Exec=quillmere %f" "$entry" || fail "the desktop entry does not pass a folder"
    [ -f "$root/usr/share/metainfo/$id.metainfo.xml" ] || fail "no catalogue entry for $id"
    for size in 16 22 24 32 48 64 128 256; do
      [ -f "$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png" ] || fail "no $size icon"
    done
    [ -f "$root/usr/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
    for page in man1/quillmere.1.gz zh_CN/man1/quillmere.1.gz; do
      gzip -t "$root/usr/share/man/$page" || fail "manual page $page"
    done
    ;;

  *)
    fail "unknown check $check"
    ;;
esac
echo "ok: $check"
