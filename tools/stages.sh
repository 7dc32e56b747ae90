# Sourced by the test scripts: `stage NAME` starts a stage and says how long the one before it
# took; `stage ""` ends the last.
stage_name=""
stage_start=$SECONDS
stage() {
    [ -z "$stage_name" ] || echo "-- $stage_name: $((SECONDS - stage_start)) s"
    stage_name="$1"
    stage_start=$SECONDS
    [ -z "$1" ] || echo "== $1"
}
