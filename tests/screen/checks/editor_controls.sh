# The indicator lists read ADX, DI-, DI+; their entries and the grid's lines show the parameters
# in use as tooltips (a long average set to 120 bars in the settings store); the bar boxes take
# Delete, Ctrl+A and Ctrl+Z like any text box, and still no letters.
mkdir -p "$XDG_CONFIG_HOME/ticksieve"
cat >"$XDG_CONFIG_HOME/ticksieve/registry.ini" <<'INI'
[SOFTWARE]
[SOFTWARE\ZNT]
[SOFTWARE\ZNT\TickSieve]
[SOFTWARE\ZNT\TickSieve\Settings]
[SOFTWARE\ZNT\TickSieve\Settings\Indicator]
[SOFTWARE\ZNT\TickSieve\Settings\Indicator\9]
2=text:120
INI
screen_start

# y of an entry of the open list on the screen
entry_y() { probe ItemGeometry cboIA1 "$1" | cut -d' ' -f2; }

# hover <x> <y>: rests the pointer there until a tooltip shows; prints its text.
hover() {
    xdotool mousemove --sync "$1" "$2"
    xdotool mousemove --sync $(($1 + 2)) "$2"
    wait_for 3000 nonempty probe ShownToolTip
    probe ShownToolTip
}

click cboIA1
wait_for 3000 nonempty probe ItemGeometry cboIA1 ADX || fail "the indicator list did not open"
xdotool key Home
settle
adx=$(entry_y ADX) minus=$(entry_y DI-) plus=$(entry_y DI+)
shot indicator-list >/dev/null
if [[ -n $adx && -n $minus && -n $plus ]] && ((adx < minus && minus < plus)); then
    note "the list shows ADX ($adx), DI- ($minus), DI+ ($plus) from the top"
else
    fail "the list shows ADX at y=$adx, DI- at y=$minus, DI+ at y=$plus"
fi

# The tooltip of an entry: the indicator with the parameters the code uses.
read -r ex ey ew eh <<<"$(probe ItemGeometry cboIA1 "MA (Long)")"
if [[ -n ${eh:-} ]]; then
    tip=$(hover $((ex + ew / 3)) $((ey + eh / 2)))
    [[ $tip == "MA( Close, 120 )" ]] || fail "the tooltip of \"MA (Long)\" reads \"$tip\""
    expect_fresh qtooltip_label entry-tooltip
    shot entry-tooltip >/dev/null
else
    fail "\"MA (Long)\" is not in sight in the open list"
fi
xdotool key Escape
settle

choose cboIA1 "MA (Long)"
choose cboCO "is greater than"
choose cboCT "Value"
click txtVal1
type_text 20
key Tab
read -r gx gy gw gh <<<"$(probe ItemGeometry MSFlexGrid1 '#0')"
tip=$(hover $((gx + 40)) $((gy + gh / 2)))
[[ $tip == "MA( Close, 120 ) > 20" ]] || fail "the tooltip of the grid line reads \"$tip\""
expect_fresh qtooltip_label line-tooltip
shot line-tooltip >/dev/null

# The bar box: typed letters stay out, editing keys work.
click txtTP1
key End BackSpace
type_text "1a2"
expect_text txtTP1 12 "typed 1a2"
key Home Delete
expect_text txtTP1 2 "Delete at the start"
key ctrl+z
expect_text txtTP1 12 "Ctrl+Z"
key ctrl+a
type_text 7
expect_text txtTP1 7 "Ctrl+A, then 7"
expect_fresh txtTP1 bar-box
