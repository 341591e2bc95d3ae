# Here-documents, expanded and with a quoted delimiter, read by read.
for round in 0 1 2 3 4 5 6 7 8 9; do
  for a in 0 1 2 3 4 5 6 7 8 9; do
    for b in 0 1 2 3 4 5 6 7 8 9; do
      read x y <<EOF2
line $a $b$round
EOF2
      read p q <<'EOF2'
quoted text $a stays
EOF2
      while read k v; do
        last=$k$v
      done <<EOF2
one $a
two $b
EOF2
    done
  done
done
echo $x $y $p $q $last
