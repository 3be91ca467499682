# bash completion for quillmere-cli: its options, the two page encodings, the
# encodings texts without a mark may be read in, and folders.

_quillmere_cli() {
  local cur prev words cword
  _init_completion -n = || return

  case $prev in
    -e | --encoding)
      COMPREPLY=($(compgen -W 'gb2312 utf-8' -- "$cur"))
      return
      ;;
    --from)
      COMPREPLY=($(compgen -W 'auto gb18030 gbk gb2312 cp936 big5 utf-8 utf-16le utf-16be' -- "$cur"))
      return
      ;;
    -h | --help | --version)
      return
      ;;
  esac

  case $cur in
    --encoding=*)
      cur=${cur#*=}
      COMPREPLY=($(compgen -W 'gb2312 utf-8' -- "$cur"))
      return
      ;;
    --from=*)
      cur=${cur#*=}
      COMPREPLY=($(compgen -W 'auto gb18030 gbk gb2312 cp936 big5 utf-8 utf-16le utf-16be' -- "$cur"))
      return
      ;;
    -*)
      COMPREPLY=($(compgen -W '-e --encoding --from --flat -y --yes -n --no -u --update --dry-run --json --index
        -q --quiet --silent -h --help --version' -- "$cur"))
      return
      ;;
  esac

  _filedir -d
} &&
  complete -F _quillmere_cli quillmere-cli
