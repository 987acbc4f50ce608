"""Loaded only in the sanitizer run (scripts/test-sanitize.sh puts this folder on the
path). Frames of the sanitizer build are several times larger than release frames (red
zones around every local), so the small thread stacks that tests ask for are scaled up
to keep the nesting budget they check; callers still see the sizes they set."""
import threading

STACK_SCALE = 4
_set_stack_size = threading.stack_size


def _scaled_stack_size(size=0):
    return _set_stack_size(size * STACK_SCALE) // STACK_SCALE


threading.stack_size = _scaled_stack_size
