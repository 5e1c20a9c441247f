# Quotes that stop moving, as a user sees them in the stand-in host: a file whose last closes repeat
# is imported through File > Import; an exploration of the bars where the close equals its five-bar
# average lists exactly the bars where it does (counted in whole cents), and on the bars of equal
# closes the deviation-based CCI has no value (an empty cell) and the Bollinger top is the close.

host_text_holds() {
    local text
    text=$(on_host probe Text "$1")
    [[ $text == $2 ]]
}
host_shows() { [[ -n $(on_host box "$1") ]]; }
analysis() { dbus-send --session --print-reply --dest=Broker.Application /Analysis "Broker.Analysis.$1" "${@:2}" >/dev/null; }
analysis_set() {
    dbus-send --session --print-reply --dest=Broker.Application /Analysis org.freedesktop.DBus.Properties.Set \
        string:Broker.Analysis "string:$1" "variant:$2" >/dev/null
}

# 300 bars whose closes wander in cents, then the last close twelve times more. The bars where the
# close equals the exact mean of the last five closes are counted in whole cents: the nine bars whose
# window holds only the repeated close, and a few others where the five closes average out to it.
file=$SCREEN_WORK/FLAT.csv
closes=()
{
    echo 'Date,Open,High,Low,Close,Volume'
    cents=4433
    for ((i = 0; i < 312; i++)); do
        ((i < 300)) && cents=$((cents + (i * 7919 % 61) - 30))
        closes+=("$cents")
        day=$(date -u -d "2020-01-01 +$i day" +%Y%m%d)
        printf '%s,%d.%02d,%d.%02d,%d.%02d,%d.%02d,1000\n' "$day" $((cents / 100)) $((cents % 100)) \
            $(((cents + 25) / 100)) $(((cents + 25) % 100)) $(((cents - 25) / 100)) $(((cents - 25) % 100)) \
            $((cents / 100)) $((cents % 100))
    done
} >"$file"
expected=0 flat=0
for ((i = 4; i < 312; i++)); do
    sum=0 same=1
    for ((j = i - 4; j <= i; j++)); do
        sum=$((sum + closes[j]))
        ((closes[j] == closes[i])) || same=0
    done
    ((sum == 5 * closes[i])) && expected=$((expected + 1))
    flat=$((flat + same))
done
note "$expected bars where the close is its five-bar mean, $flat of them in a window of equal closes"

screen_start --no-program
on_host click lblSymbolCount
key alt+f Down Return # Import ASCII...
wait_for 10000 host_shows txtSource || fail "the import window did not come up"
on_host click txtSource
type_text "$file"
on_host click btnImport
wait_for 15000 host_text_holds txtReport "Imported*" || fail "the import did not finish"
[[ $(on_host probe Text txtReport) == "Imported 312 quotes of 1 symbol from 1 file."* ]] ||
    fail "the import reports \"$(on_host probe Text txtReport)\""
on_host click btnClose

# The imported symbol becomes the current one through the search.
on_host click txtSymbolSearch
type_text FLAT
key Return

formula=$SCREEN_WORK/flat.afl
printf 'Filter = Close == MA( Close, 5 );\r\nAddColumn( Close, "Close", 1.2 );\r\nAddColumn( CCIa( Close, 5 ), "CCI", 1.2 );\r\nAddColumn( BBandTop( Close, 5, 2 ) - Close, "Top - Close", 1.2 );' >"$formula"
analysis LoadFormula "string:$formula"
analysis_set ApplyTo int16:1
analysis_set RangeMode int16:0
analysis Explore
wait_for 15000 host_text_holds resultSummary "*row*" || fail "the exploration gave no result"
summary=$(on_host probe Text resultSummary)
[[ $summary == "$expected rows of FLAT, the current symbol (all quotes)." ]] || fail "the exploration says \"$summary\""
settle 0.5
shot flat-rows >/dev/null
on_host expect_fresh resultView:viewport flat-rows 80
# On the rows of equal closes the CCI has no value and the band's top is the close itself.
analysis_set RangeMode int16:1
analysis_set RangeN int32:$flat
printf 'Filter = Close == MA( Close, 5 ) AND IsNull( CCIa( Close, 5 ) ) AND BBandTop( Close, 5, 2 ) == Close;\r\nAddColumn( IsNull( CCIa( Close, 5 ) ), "No CCI", 1.0 );\r\nAddColumn( BBandTop( Close, 5, 2 ) == Close, "Top is close", 1.0 );' >"$formula"
analysis LoadFormula "string:$formula"
analysis Explore
wait_for 15000 host_text_holds resultSummary "*the last $flat bars*" || fail "the second exploration gave no result"
[[ $(on_host probe Text resultSummary) == "$flat rows of FLAT, the current symbol (the last $flat bars of each symbol)." ]] ||
    fail "the second exploration says \"$(on_host probe Text resultSummary)\""
settle 0.5
shot flat-window-rows >/dev/null
on_host expect_fresh resultView:viewport flat-window-rows 80

screen_stop
