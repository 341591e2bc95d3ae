# Command substitution and pipelines of builtins.
for round in 0 1 2 3; do
  for a in 0 1 2 3 4 5 6 7 8 9; do
    for b in 0 1 2 3 4 5 6 7 8 9; do
      x=`echo $a $b`
      echo $x $round | while read p q r; do last=$p$q$r; done
    done
  done
done
echo $x
