# fixture: data
# A report: while read, case dispatch to functions, a here-document
# template and some substitution.
render() {
  read title rest <<EOF
Item:$1 ${2-none} ${3:-0} ${unset_name-plain}
EOF
  echo "$title $rest"
}
added() { render "$1" added "$2"; count=x$count; }
removed() { render "$1" removed; }
shown() { render "$1"; }
for round in 0 1; do
  while read kind name value; do
    case $kind in
      add) added $name $value ;;
      del|rm) removed $name ;;
      show|list) shown $name ;;
      *) echo "unknown $kind" ;;
    esac
  done < data.txt
done
echo $count
