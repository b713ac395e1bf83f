# bash completion for repex: commands, their options, formats and files.
_repex() {
    local cur prev words cword
    _init_completion || return
    local commands="export devices preview design serve help"
    local command=""
    local i
    for ((i = 1; i < cword; i++)); do
        case "${words[i]}" in
            export|devices|preview|design|serve|help) command=${words[i]}; break ;;
        esac
    done
    case "$prev" in
        --format)
            COMPREPLY=($(compgen -W "pdf rtf html xhtml xls xlsx wk1 wq1 bmp jpg tif emf prn txt" -- "$cur"))
            return ;;
        --device)
            COMPREPLY=($(compgen -W "$(repex devices --names 2>/dev/null)" -- "$cur"))
            return ;;
        --preset)
            COMPREPLY=($(compgen -W "window defaults" -- "$cur"))
            return ;;
        --csv-quote)
            COMPREPLY=($(compgen -W "double single none" -- "$cur"))
            return ;;
        --date-order)
            COMPREPLY=($(compgen -W "ymd dmy mdy" -- "$cur"))
            return ;;
        --csv-delimiter)
            COMPREPLY=($(compgen -W "comma semicolon tab" -- "$cur"))
            return ;;
        --ini|--template|--data|--detail|--aux|-o|--output|--port|--manifest)
            _filedir
            return ;;
        --input-root)
            _filedir -d
            return ;;
        --key|--pages|--codepage|--oem-codepage|--max-input-size|--option|--option-file|--option-env|\
        --locale|--split-by|--shard|--list-shards|--jobs)
            return ;;
    esac
    local options
    case "$command" in
        "")
            options="--help --version -V $commands" ;;
        export)
            options="--ini --template --data --detail --aux --key --input-root --csv-delimiter
                     --csv-quote --decimal-comma --date-order --device --format -o --output --port --pages
                     --preset --option --option-file --option-env --codepage --oem-codepage
                     --max-input-size --locale -q --quiet --split-by --shard --list-shards --jobs
                     --manifest --resume --strict --help" ;;
        devices) options="--names --formats --help" ;;
        preview) options="--ini --template --data --detail --aux --input-root --help" ;;
        design) options="--ini --template --data --detail --aux --key --input-root --csv-delimiter --csv-quote
                         --decimal-comma --date-order --codepage --help" ;;
        serve) options="--address --port --token-file --workers --queue --job-threads --max-request-size --help" ;;
        help) options="$commands" ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
}
complete -F _repex repex
