# "$@" loops and assignments with ${x-y}.
set -- alpha beta gamma delta epsilon zeta eta theta
for round in 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9; do
  for a in 0 1 2 3 4 5 6 7 8 9; do
    for b in 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9; do
      for word in "$@"; do
        x=${word-none}
        y=${missing-$word}
      done
    done
  done
done
echo $x $y
