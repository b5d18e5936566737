#!/bin/sh
# with_display.sh XVFB_RUN COMMAND...: runs COMMAND on a display of its own under xvfb-run.
# xvfb-run -a takes the first free display from a number up; two runs starting at once (other
# checkouts' tests on the same machine) can pick the same one, so each run starts its search
# at a number of its own process id. On a loaded machine ParaView's view has been seen to
# abort while it connects to a display just started (status 134, before any of our code
# runs): that, and only that, is tried again, twice at the most.
xvfb_run=$1
shift
for try in 1 2 3; do
  "$xvfb_run" -a -n $(( ($$ + try * 7) % 5000 + 100 )) "$@"
  status=$?
  [ "$status" -eq 134 ] || exit "$status"
  echo "with_display.sh: ParaView's view aborted as it met the display (try $try of 3)" >&2
done
exit "$status"
