# echo ... >> file in a loop.
: > out.txt
for round in 0 1 2 3 4 5 6 7 8 9; do
  for a in 0 1 2 3 4 5 6 7 8 9; do
    for b in 0 1 2 3 4 5 6 7 8 9; do
      for c in 0 1 2 3 4 5 6 7 8 9; do
        echo line $round $a $b $c >> out.txt
      done
    done
  done
done
while read word rest; do
  last=$rest
done < out.txt
echo $last
