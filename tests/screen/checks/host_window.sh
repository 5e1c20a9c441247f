# The stand-in host as a user sees it: its symbol list and the chart of the selected symbol beside
# the area it leaves for the docked program; a click, a search and Return choose the current
# symbol, which a run names; a watchlist is made from the list's context menu; an empty result
# says why. Then the same layout on a 1024x768 screen.

current_symbol() {
    dbus-send --session --print-reply=literal --dest=Broker.Application /Application \
        org.freedesktop.DBus.Properties.Get string:Broker.Application string:CurrentSymbol | awk '{print $NF}'
}
# host_text_holds <widget> <glob>: true when the host's widget holds text matching the pattern.
host_text_holds() {
    local text
    text=$(on_host probe Text "$1")
    [[ $text == $2 ]]
}
# host_shows <widget>: true when the host shows that widget.
host_shows() { [[ -n $(on_host box "$1") ]]; }
# host_window_active <objectName>: true when that window of the host has the keys.
host_window_active() {
    local focus
    focus=$(on_host probe Focus)
    [[ ${focus##* } == "$1" ]]
}
analysis() { dbus-send --session --print-reply --dest=Broker.Application /Analysis "Broker.Analysis.$1" "${@:2}" >/dev/null; }
analysis_set() {
    dbus-send --session --print-reply --dest=Broker.Application /Analysis org.freedesktop.DBus.Properties.Set \
        string:Broker.Analysis "string:$1" "variant:$2" >/dev/null
}

# expect_layout <label>: the host's panes and the docked program side by side, nothing cut off.
expect_layout() {
    local sx sy sw sh dx dy dw dh px py pw ph
    read -r sx sy sw sh <<<"$(on_host box sideSplitter)"
    read -r dx dy dw dh <<<"$(on_host box dockArea)"
    [[ -n ${sh:-} && -n ${dh:-} ]] || { fail "$1: the host's panes or its dock area are not shown"; return; }
    note "$1: panes $sx $sy ${sw}x$sh, dock area $dx $dy ${dw}x$dh"
    ((sx + sw <= dx)) || fail "$1: the host's panes reach into the dock area"
    ((sw >= 220)) || fail "$1: the host's panes are only $sw px wide"
    ((dw >= 2 * sw)) || fail "$1: the dock area (${dw} px) is not the larger part of the window"
    read -r px py pw ph <<<"$(box frmMain)"
    if [[ -n ${ph:-} ]]; then
        note "$1: TickSieve at $px $py ${pw}x$ph"
        ((px >= dx && py >= dy && px + pw <= dx + dw && py + ph <= dy + dh)) ||
            fail "$1: TickSieve ($px $py ${pw}x$ph) is not inside the dock area"
    fi
    [[ -n $(on_host probe ItemGeometry symbolList "#0") ]] || fail "$1: the symbol list shows no row"
}

screen_start
shot layout-1280x800 >/dev/null
expect_layout 1280x800
[[ $(on_host probe Text lblSymbolCount) == "300 symbols" ]] || fail "the symbol list counts \"$(on_host probe Text lblSymbolCount)\""

# Dragging the divider 80 px to the right: the dock area narrows and TickSieve follows it.
read -r sx sy sw sh <<<"$(on_host box sideSplitter)"
read -r dx _ dw _ <<<"$(on_host box dockArea)"
handle_x=$(((sx + sw + dx) / 2)) handle_y=$((sy + sh / 2))
xdotool mousemove --sync "$handle_x" "$handle_y" mousedown 1
xdotool mousemove --sync $((handle_x + 40)) "$handle_y"
xdotool mousemove --sync $((handle_x + 80)) "$handle_y" mouseup 1
wait_for 5000 sh -c "[ \"\$(dbus-send --session --print-reply=literal --dest=org.ticksieve.HostProbe /Probe org.ticksieve.ScreenProbe.Geometry string:dockArea | awk '{print \$1}')\" != $dx ]"
read -r ndx _ ndw _ <<<"$(on_host box dockArea)"
((ndx == dx + 80 && ndw == dw - 80)) || fail "after the drag the dock area is at $ndx, $ndw wide (was $dx, $dw)"
wait_for 5000 sh -c "[ \"\$(dbus-send --session --print-reply=literal --dest=org.ticksieve.ScreenProbe /Probe org.ticksieve.ScreenProbe.Geometry string:frmMain | awk '{print \$1, \$3}')\" = \"$ndx $ndw\" ]" ||
    fail "TickSieve ($(box frmMain)) does not follow the dock area ($ndx, $ndw wide) after the drag"
shot divider-dragged >/dev/null
expect_layout after-drag

# A click on the fifth row makes it the current symbol; the chart follows.
first=$(current_symbol)
[[ -n $first ]] || fail "the host reports no current symbol at the start"
on_host grab_widget hostChart "$SCREEN_SHOTS/chart-before.png"
on_host click_item symbolList "#4"
fifth=$(current_symbol)
[[ -n $fifth && $fifth != "$first" ]] || fail "a click on the fifth row left the current symbol at \"$fifth\""
[[ $(on_host probe Text lblCurrentSymbol) == "Current symbol: $fifth"* ]] ||
    fail "the pane names \"$(on_host probe Text lblCurrentSymbol)\", not $fifth"
settle 0.5 # the chart draws on the next frame
on_host grab_widget hostChart "$SCREEN_SHOTS/chart-after.png"
if "$SCREEN_TOOL" compare "$SCREEN_SHOTS/chart-before.png" "$SCREEN_SHOTS/chart-after.png" 200 >/dev/null; then
    fail "the chart looks the same for $first and $fifth"
fi
on_host expect_fresh hostChart chart-of-fifth 400

# The search narrows the list; Return takes the first match.
on_host click txtSymbolSearch
type_text "$first"
count=$(on_host probe Text lblSymbolCount)
[[ $count == *" of 300 symbols" ]] || fail "the search for $first leaves \"$count\""
key Return
[[ $(current_symbol) == "$first" ]] || fail "Return after searching $first chose $(current_symbol)"
shot search >/dev/null
on_host expect_fresh symbolList:viewport search-list 60

# A run over the current symbol names it; an empty one says why it may be empty.
formula=$SCREEN_WORK/run.afl
printf 'Filter = Close > 0;\r\nAddColumn( Close, "Close" );\r\nAddColumn( Volume, "Volume" );' >"$formula"
analysis LoadFormula "string:$formula"
analysis_set ApplyTo int16:1
analysis_set RangeMode int16:1
analysis_set RangeN int32:20
analysis Explore
wait_for 15000 host_text_holds resultSummary "*row*"
summary=$(on_host probe Text resultSummary)
[[ $summary == "20 rows of $first, the current symbol (the last 20 bars of each symbol)." ]] ||
    fail "the result says \"$summary\""
settle 0.5
shot result-current-symbol >/dev/null
on_host expect_fresh resultView:viewport result-rows 80
# Export CSV writes every digit and says where.
on_host click btnExportCsv
wait_for 10000 host_window_active QFileDialog || fail "the export's file window did not come up"
key ctrl+a
type_text "$SCREEN_WORK/out.csv"
key Return
wait_for 10000 host_text_holds lblExportStatus "*written*"
status=$(on_host probe Text lblExportStatus)
[[ $status == "20 rows written to $SCREEN_WORK/out.csv" ]] || fail "after the export the window says \"$status\""
[[ $(wc -l <"$SCREEN_WORK/out.csv" 2>/dev/null) == 21 ]] || fail "the exported file does not hold 20 rows"
shot export >/dev/null
on_host expect_fresh lblExportStatus export-status 40
# The result list's context menu adds the row's symbol to a watchlist (the demo database's first).
list0=$(host_call CategoryNames int32:4 | grep -m1 'string "' | sed 's/.*string "\(.*\)"/\1/')
on_host click_item resultView "#0" 3
key Down Right Return
printf 'Filter = Close < 0;\r\nAddColumn( Close, "Close" );' >"$formula"
analysis LoadFormula "string:$formula"
analysis_set ApplyTo int16:0
analysis_set RangeMode int16:2
analysis_set RangeN int32:5
analysis Explore
wait_for 15000 host_text_holds resultSummary "No rows*"
summary=$(on_host probe Text resultSummary)
[[ $summary == "No rows: no bar passed in the range used, the last 5 days, "*"; the latest date in the database is "*"; 300 symbols were tested." ]] ||
    fail "the empty result says \"$summary\""
settle 0.5
shot result-empty >/dev/null
on_host expect_fresh resultSummary empty-summary 40

# The analysis window goes behind the host again; a new watchlist from the list's context menu.
xdotool windowactivate --sync "$(host_window)" 2>/dev/null || xdotool windowraise "$(host_window)"
settle 0.5
on_host click_item symbolList "$first" 3
key Down Right
key Up Return # the last entry of the submenu: "New Watchlist..."
settle 1
type_text "Screen picks"
key Return
settle 0.5
names=$(host_call CategoryNames int32:4)
[[ $names == *'"Screen picks"'* ]] || fail "the new watchlist is not among the host's names: $names"
[[ $(on_host probe Text cboSymbolSet) == "Watchlist: Screen picks" ]] ||
    fail "the list shows \"$(on_host probe Text cboSymbolSet)\" after the new watchlist"
[[ $(on_host probe Text lblSymbolCount) == "1 of 300 symbols" ]] ||
    fail "the new watchlist lists \"$(on_host probe Text lblSymbolCount)\""
[[ -n $(on_host probe ItemGeometry symbolList "$first") ]] || fail "$first is not in the new watchlist"
shot watchlist >/dev/null
on_host choose cboSymbolSet "Watchlist: $list0"
[[ -n $(on_host probe ItemGeometry symbolList "$first") ]] ||
    fail "$first, added from the result list, is not in the watchlist \"$list0\""
shot watchlist-from-results >/dev/null

# The Watchlists menu renames the list shown, then deletes it; its number stays free.
key alt+w Down Return # Rename Watchlist...
settle 1
key Return            # the list shown
settle 1
key ctrl+a
type_text "Renamed list"
key Return
names=$(host_call CategoryNames int32:4)
[[ $names == *'"Renamed list"'* && $names != *"\"$list0\""* ]] || fail "after the rename the host reports $names"
[[ $(on_host probe Text cboSymbolSet) == "Watchlist: Renamed list" ]] ||
    fail "the list shows \"$(on_host probe Text cboSymbolSet)\" after the rename"
shot watchlist-renamed >/dev/null
on_host click lblSymbolCount # the host's window takes the keys again after the dialog
key alt+w Down Down Return # Delete Watchlist...
settle 1
key Return                 # the list shown
settle 1
key alt+y
settle 0.5
names=$(host_call CategoryNames int32:4)
[[ $names != *'"Renamed list"'* && $(grep -c 'string ""' <<<"$names") == 1 ]] ||
    fail "after the delete the host reports $(tr '\n' ' ' <<<"$names")"
[[ $(on_host probe Text cboSymbolSet) == "All symbols" ]] ||
    fail "the list shows \"$(on_host probe Text cboSymbolSet)\" after the delete"

screen_stop
screen_start --size 1024x768
shot layout-1024x768 >/dev/null
expect_layout 1024x768

# File > Import ASCII: a file with an adjusted close, imported without and then with the adjustment.
printf 'Date,Open,High,Low,Close,Adj Close,Volume\n2021-06-01,198.4,204.2,196.6,200.5,100.25,1000000\n2021-06-02,101.1,104.3,100.2,103.4,103.4,2100000\n' >"$SCREEN_WORK/SPLT.csv"
on_host click lblSymbolCount
key alt+f Down Return # Import ASCII...
wait_for 10000 host_shows txtSource || fail "the import window did not come up"
on_host click txtSource
type_text "$SCREEN_WORK/SPLT.csv"
[[ $(on_host probe Text chkAdjust) == "&Adjust prices by the adjusted close (splits and dividends)" ]] ||
    fail "the import window has no adjustment choice"
on_host click chkAdjust
on_host click btnImport
wait_for 15000 host_text_holds txtReport "Imported*"
report=$(on_host probe Text txtReport)
[[ $report == *"Not adjusted: the adjusted close of 1 file was ignored"* ]] || fail "without the adjustment the report says \"$report\""
shot import-not-adjusted >/dev/null
on_host click chkAdjust
on_host click btnImport
wait_for 15000 host_text_holds txtReport "Imported*"
report=$(on_host probe Text txtReport)
[[ $report == *"Adjusted for splits and dividends: in 1 symbol 1 bar was multiplied"* ]] ||
    fail "with the adjustment the report says \"$report\""
shot import-adjusted >/dev/null
on_host expect_fresh txtReport:viewport import-report 60
on_host click btnClose

# Watchlists > Import Tickers: a file of tickers into a new watchlist, the unknown ones reported.
printf 'SPLT\n%s\nNOPE\n' "$first" >"$SCREEN_WORK/tickers.txt"
on_host click lblSymbolCount
key alt+w Up Return # Import Tickers...
wait_for 10000 host_shows txtTickerFile || fail "the ticker import window did not come up"
on_host click cboWatchlistName
key ctrl+a
type_text "Imported"
on_host click txtTickerFile
type_text "$SCREEN_WORK/tickers.txt"
on_host click btnImportTickers
wait_for 10000 host_text_holds lblWatchlistReport "Created*"
report=$(on_host probe Text lblWatchlistReport)
[[ $report == 'Created the watchlist "Imported" (number '*'): 2 symbols added.'*'1 ticker is not in the database and was left out: NOPE' ]] ||
    fail "the ticker import says \"$report\""
shot import-tickers >/dev/null
on_host expect_fresh lblWatchlistReport import-tickers-report 40
key Escape
[[ $(on_host probe Text cboSymbolSet) == "Watchlist: Imported" ]] ||
    fail "after the ticker import the list shows \"$(on_host probe Text cboSymbolSet)\""

# View > Symbols and Chart hides the panes: the docked program takes the whole width, and gets it back.
on_host click lblSymbolCount
key ctrl+shift+l
wait_for 5000 sh -c '! dbus-send --session --print-reply=literal --dest=org.ticksieve.HostProbe /Probe org.ticksieve.ScreenProbe.Geometry string:sideSplitter | grep -q "[0-9]"' ||
    fail "the panes stay after View > Symbols and Chart"
read -r dx _ dw _ <<<"$(on_host box dockArea)"
wait_for 5000 sh -c "[ \"\$(dbus-send --session --print-reply=literal --dest=org.ticksieve.ScreenProbe /Probe org.ticksieve.ScreenProbe.Geometry string:frmMain | awk '{print \$3}')\" = \"$dw\" ]" ||
    fail "TickSieve ($(box frmMain)) does not fill the dock area ($dx, $dw wide) without the panes"
read -r hx _ hw _ <<<"$(on_host box HostWindow)"
((dx == hx && dw == hw)) || fail "without the panes the dock area is at $dx, $dw wide, in a window at $hx, $hw wide"
shot without-panes >/dev/null
on_host click hostSummary
key ctrl+shift+l
wait_for 5000 host_shows sideSplitter || fail "the panes do not come back"
expect_layout panes-back
