# After each dialog or message box closes, the keyboard focus is back on the control that had
# it, and a shortcut works at once, with no click: Preferences, the open and save windows (with
# the save window's message), the filter window; docked, and undocked ("Window in
# taskbar"). A click into the docked window keeps the keys in it under a window manager, and
# right after the start the keys go to TickSieve with no click at all.

focus_on() { [[ $(probe Focus) == "$1" ]]; }
focus_outside() { [[ $(probe Focus) != *" $1" ]]; }

# preferences_open_by_shortcut <label>: Ctrl+P, typed with no click, opens the preferences.
preferences_open_by_shortcut() {
    key ctrl+p
    if wait_shown frmPreferences 3000; then
        note "$1: Ctrl+P opened the preferences"
        key Escape
        wait_gone frmPreferences 3000 || fail "$1: Escape did not close the preferences"
    else
        fail "$1: Ctrl+P right after the dialog closed did nothing"
    fi
}

# dialog_round <label> <window objectName> <keys or click:widget that open it> [keys that close it]
dialog_round() {
    local label=$1 window=$2 opener=$3 closer=${4:-Escape}
    local before clicked=''
    before=$(probe Focus)
    # shellcheck disable=SC2086
    if [[ $opener == click:* ]]; then clicked=${opener#click:}; click "$clicked"; else key $opener; fi
    wait_shown "$window" 3000 || { fail "$label: $window did not open"; return; }
    shot "$label-open" >/dev/null
    # shellcheck disable=SC2086
    key $closer
    wait_gone "$window" 3000 || { fail "$label: $window did not close"; key Escape; return; }
    settle 0.5
    local after
    after=$(probe Focus)
    # A button clicked to open the dialog may have taken the focus itself.
    [[ -n ${after% *} && (${after% *} == "${before% *}" || ${after% *} == "$clicked") ]] ||
        fail "$label: the focus was on \"${before% *}\" before, on \"${after% *}\" after (window \"${after#* }\")"
    shot "$label-closed" >/dev/null
    preferences_open_by_shortcut "$label"
}

rounds() {
    value_condition RSI "is greater than" 50
    click txtTP1
    expect_focus txtTP1 "$1: a click in the bar box"
    dialog_round "$1-preferences" frmPreferences ctrl+p
    expect_focus txtTP1 "$1: after the preferences"
    dialog_round "$1-open" frmOpenSave ctrl+o
    dialog_round "$1-save" frmOpenSave ctrl+s
    # The save window's message first (no folder chosen), then the window.
    key ctrl+s
    if wait_shown Text1 3000; then
        click Text1
        type_text x
        key Return
        wait_for 3000 focus_outside frmOpenSave ||
            fail "$1: no message over the save window"
        shot "$1-save-message" >/dev/null
        key Return
        wait_for 3000 focus_on "Text1 frmOpenSave" ||
            fail "$1: the focus did not return to the name box after the message: $(probe Focus)"
        key Escape
        wait_gone frmOpenSave 3000 || fail "$1: the save window did not close"
        settle 0.5
        expect_focus txtTP1 "$1: after the save window's message and the window"
        preferences_open_by_shortcut "$1-save-message"
    else
        fail "$1: the save window did not open"
    fi
    dialog_round "$1-filter" frmFilter click:btnFilter
}

screen_start
# Right after the start, before any click, the keys go to TickSieve.
preferences_open_by_shortcut start
rounds docked

# "Window in taskbar": TickSieve leaves the host's window and stands on its own.
click_item frmMain View
click_item mView "Window in taskbar"
wait_for 5000 sh -c '! xwininfo -children -id "$(xdotool search --name "^AmiBroker stand-in" | head -1)" | grep -q "\"TickSieve\""' ||
    fail "TickSieve did not leave the host's window"
settle 1
shot undocked >/dev/null
click btnClearAll
rounds undocked
