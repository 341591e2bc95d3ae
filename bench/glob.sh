# fixture: glob
# File-name generation over 2,000 files: the shell lists the directory for
# every pattern.
set +f
for round in 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9; do
  set -- *.txt
  txt=$#
  set -- f05*.dat
  dat=$1
  set -- f??5?.txt
  mid=$#
  for name in [a-e]*; do
    last=$name
  done
  set -- *
  all=$#
done
echo $txt $dat $mid $last $all
