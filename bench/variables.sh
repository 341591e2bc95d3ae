# Variable assignment and lookup.
for round in 0 1 2 3 4 5 6 7 8 9; do
  for a in 0 1 2 3 4 5 6 7 8 9; do
    for b in 0 1 2 3 4 5 6 7 8 9; do
      for c in 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9; do
        x=$a$b$c
        y=$x
        z="$y and $x"
        long_variable_name_number_one=$z
        another=$long_variable_name_number_one
      done
    done
  done
done
