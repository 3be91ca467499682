# bash completion for quillmere-cli: its options, the two page encodings and
# folders.

_quillmere_cli() {
  local cur prev words cword
  _init_completion -n = || return

  case $prev in
    -e | --encoding)
      COMPREPLY=($(compgen -W 'gb2312 utf-8' -- "$cur"))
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
    -*)
      COMPREPLY=($(compgen -W '-e --encoding --flat -y --yes -n --no -u --update --dry-run --json --index
        -q --quiet --silent -h --help --version' -- "$cur"))
      return
      ;;
  esac

  _filedir -d
} &&
  complete -F _quillmere_cli quillmere-cli
