# fixture: data
# eval of assignments, reads and a case.
for round in 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9; do
  for a in 0 1 2 3 4 5 6 7 8 9; do
    for b in 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9; do
      eval "x=$a$b y=pre_$a"
      eval 'z=$x$y'
      eval "case $z in 1*) r=one ;; *5*) r=five ;; *) r=other ;; esac"
    done
  done
done
while eval 'read kind name value'; do
  eval "last_$kind=$name"
done < data.txt
echo $z $r $last_add $last_show
