# fixture: data
# Function calls and while read with IFS splitting.
note() { seen=$1; }
for round in 0 1 2; do
  while read kind name value; do
    note $kind
  done < data.txt
  IFS=:
  while read a b c; do
    note $b
  done < colons.txt
  IFS=' 	
'
done
echo $seen
