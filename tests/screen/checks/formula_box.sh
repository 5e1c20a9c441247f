# The formula box shows the formula the program holds after each kind of edit: a comparison
# chosen, a typed value, a bar count, a comparison changed, AND with a second condition, Clear
# All, a saved scan opened; and a window dragged over it leaves no hole behind.
screen_start

choose cboIA1 "RSI"
choose cboCO "has been greater than"
expect_formula comparison "RSIa( Close, 14 ) > 0"

click txtVal1
type_text 70
key Tab
expect_formula value "RSIa( Close, 14 ) > 70"

click txtTP1
key End BackSpace
type_text 5
key Tab
expect_formula bars "> 70"

choose cboCO "has been less than"
expect_formula other-comparison "< 70"

click btnAnd
choose cboIA1 "MACD"
choose cboCO "has been greater than"
click txtVal1
key End BackSpace BackSpace
type_text 30
key Tab
expect_formula and "AND MACD( 12, 26 ) > 30"

# Saved under a name through the save window, then a new screen, then opened again.
key ctrl+s
wait_shown Text1 5000 || fail "the save window did not open"
click_item TreeView1 Explorations
click Text1
type_text "Screen test"
key Return
wait_gone frmOpenSave 5000 || { fail "the save window did not close"; key Escape; }

click btnClearAll
expect_formula clear-all ""

key ctrl+o
wait_shown TreeView1 5000 || fail "the open window did not open"
click_item TreeView1 Explorations
xdotool key Right
click_item TreeView1 "Screen test"
shot open-window >/dev/null
click btnOK
wait_gone frmOpenSave 5000 || { fail "the open window did not close"; key Escape; }
expect_formula opened "AND MACD( 12, 26 ) > 30"

# A window of another program slides across the box and goes: the box draws itself again.
read -r bx by bw bh <<<"$(box txtForumlae)"
"$SCREEN_TOOL" cover "$bx" "$by" $((bw / 2)) "$bh" 10
settle
expect_fresh txtForumlae:viewport uncovered
