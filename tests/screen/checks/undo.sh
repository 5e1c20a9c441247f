# Undo and Redo from the keyboard and from the Edit menu: after each, the formula box shows the
# formula of the screen as it was before (or after) the step, pixel for pixel as it showed it
# then; a Clear All taken back brings the whole screen back.
screen_start

# remember <name>: the formula box's and the grid's pixels now, to compare with later.
remember() {
    grab_widget txtForumlae:viewport "$SCREEN_SHOTS/state-$1-formula.png"
    grab_widget MSFlexGrid1:viewport "$SCREEN_SHOTS/state-$1-grid.png"
}

# expect_as <name> <label>: the formula box and the grid show what they showed at remember <name>.
expect_as() {
    local part verdict
    for part in formula grid; do
        local target=txtForumlae:viewport
        [[ $part == grid ]] && target=MSFlexGrid1:viewport
        grab_widget "$target" "$SCREEN_SHOTS/$2-$part.png"
        if verdict=$("$SCREEN_TOOL" compare "$SCREEN_SHOTS/state-$1-$part.png" "$SCREEN_SHOTS/$2-$part.png" 20 \
            "$SCREEN_SHOTS/$2-$part-diff.png"); then
            note "$2: the $part shows what it showed at $1 ($verdict)"
        else
            fail "$2: the $part does not show what it showed at $1: $verdict; see $SCREEN_SHOTS/$2-$part-diff.png"
        fi
    done
}

choose cboIA1 "RSI"
choose cboCO "has been greater than"
click txtVal1
type_text 70
key Tab
expect_formula rsi "Filter = RSIa( Close, 14 ) > 70;"
remember rsi

click btnAnd
choose cboIA1 "OBV"
choose cboCO "is greater than"
choose cboCT "Value"
click txtVal1
key ctrl+a
type_text 100
key Tab
expect_formula obv "AND OBV() > 100"
remember obv

# The typed value is one step, however many keys it took.
key ctrl+z
expect_formula undo-value "AND OBV() > 70"
expect_text txtVal1 "70" undo-value

# Back to the first condition alone: the list choices and AND, one step each.
key ctrl+z ctrl+z ctrl+z ctrl+z
expect_formula undo-to-rsi "> 70"
[[ $(probe Text txtForumlae) != *OBV* ]] || fail "undo-to-rsi: the formula still holds OBV"
expect_as rsi undo-to-rsi

# Forward again with both Redo keys.
key ctrl+y ctrl+y ctrl+y ctrl+shift+z ctrl+shift+z
expect_formula redo "AND OBV() > 100"
expect_as obv redo

# A Clear All taken back through the Edit menu, with the mouse on the menu bar and the access key.
click btnClearAll
expect_formula clear-all ""
key alt+e
shot edit-menu >/dev/null
key u
expect_formula undo-clear-all "AND OBV() > 100"
expect_as obv undo-clear-all
[[ -n $(probe ItemGeometry MSFlexGrid1 "AND The OBV of the current bar is greater than 100") ]] ||
    fail "undo-clear-all: the grid does not show the second condition"
shot after-undo-clear-all >/dev/null
