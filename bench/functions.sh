# Function definition and calls with arguments.
inner() { result=$1$2; }
outer() { inner "$1" x; inner "$2" y; }
for round in 0 1 2 3 4 5 6 7 8 9; do
  for a in 0 1 2 3 4 5 6 7 8 9; do
    for b in 0 1 2 3 4 5 6 7 8 9; do
      for c in 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9; do
        outer $a $b
      done
    done
  done
done
