# The band filter in awk, all nine bands ticked: header lines as they are, then each band's lines
# in source order. awk splits fields at runs of blanks and tabs and reads numbers loosely, which on
# the synthetic sweep cuts and reads the first field exactly as the program does. Line ends pass
# through untouched, so on a CR LF file the output is what the program puts on the clipboard.
BEGIN {
    split("3500 4000 7000 10100 14000 18068 21000 24890 28000", lo, " ")
    split("3800 6000 7200 10150 14350 18168 21450 24990 29700", hi, " ")
}
NR <= 2 { print; next }
{
    k = int($1 / 1000)
    for (b = 1; b <= 9; b++)
        if (k >= lo[b] && k <= hi[b]) { kept[b, ++n[b]] = $0; break }
}
END {
    if (NR < 2) for (i = NR; i < 2; i++) print ""
    for (b = 1; b <= 9; b++)
        for (i = 1; i <= n[b]; i++) print kept[b, i]
}
