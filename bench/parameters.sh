# Parameter expansion with its modifiers.
set -- one two three four five
for round in 0 1 2 3 4 5 6 7 8 9; do
  for a in 0 1 2 3 4 5 6 7 8 9; do
    for b in 0 1 2 3 4 5 6 7 8 9; do
      for c in 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9; do
        x=${unset_name-default}
        y=${a+alternative}
        z=${empty_name:-fallback}
        w=${set_once=value}
        all="$*"
        count=$#
        q="$1$2$3"
      done
    done
  done
done
