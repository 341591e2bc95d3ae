# case with literal and pattern branches.
for round in 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9; do
  for a in 0 1 2 3 4 5 6 7 8 9; do
    for b in 0 1 2 3 4 5 6 7 8 9; do
      for c in 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9; do
        case $a$b$c in
          000) x=zero ;;
          1*) x=one ;;
          *5) x=five ;;
          ?3?) x=three ;;
          [2468]*) x=even ;;
          *) x=other ;;
        esac
      done
    done
  done
done
