# bash completion for intercomctl: its commands, their options and the global options.
_intercomctl()
{
    local cur prev words cword
    _init_completion || return

    local global="--home --port --log --pace --pacing-scale --version --help"
    local commands="frame decode tree add-community add-block add-phone edit delete matrix check
        download read clear verify import export backup restore backups cards list-cards add-card
        edit-card delete-card import-cards export-cards station stations scan sync report"

    case $prev in
        --home) _filedir -d; return ;;
        --port) COMPREPLY=($(compgen -W "$(ls /dev/ttyS* /dev/ttyUSB* /dev/ttyACM* 2>/dev/null)" -- "$cur")); return ;;
        --log) _filedir; return ;;
        --pace) COMPREPLY=($(compgen -W "standard fast" -- "$cur")); return ;;
        --pacing-scale|--station|--gate|--number|--name|--up|--down|--hostname|--distributor|\
        --password|--ring|--floor|--room|--rooms|--per-floor|--port-to|--auto|--floors|--owner|\
        --title) return ;;
    esac

    # The command is the first word that is neither an option nor an option's value.
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --home|--port|--log|--pace|--pacing-scale) ((i++)) ;;
            -*) ;;
            *) command=${words[i]}; break ;;
        esac
    done

    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$global $commands" -- "$cur"))
        return
    fi

    local options=""
    case $command in
        download) options="--station --gate --with-host --clear --redown --verify --pace" ;;
        read) options="--station --gate --clear --keep-partial --pace" ;;
        clear) options="--station --gate --with-host" ;;
        verify) options="--station --gate --redown --pace" ;;
        cards) options="--station --redown --pace" ;;
        add-card) options="--floors --move" ;;
        edit-card) options="--owner --floors" ;;
        import-cards) options="--dry-run --replace --move" ;;
        add-block) options="--up --down" ;;
        add-phone) options="--distributor --port --password --ring --floor --adopt-cards" ;;
        edit) options="--number --name --up --down --hostname --distributor --port --password --ring --floor --room" ;;
        delete) options="--with-children" ;;
        matrix) options="--rooms --per-floor --distributor --port-to --password --ring --skip-refused" ;;
        import) options="--skip-bad-rows --allow-empty --dry-run" ;;
        restore) options="--auto" ;;
        station) options="--station --gate --none" ;;
        scan) options="--stations --gates" ;;
        sync) options="--dry-run --pace" ;;
        report) options="--title --with-passwords" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    else
        _filedir
    fi
} &&
    complete -F _intercomctl intercomctl
