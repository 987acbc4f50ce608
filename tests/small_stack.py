"""Runs a call on a thread with a 512 KiB stack, the size deep inputs must survive."""
import threading


def run_on_small_stack(call):
    result = {}

    def target():
        try:
            result["value"] = call()
        except BaseException as error:  # re-raised on the calling thread
            result["error"] = error

    threading.stack_size(512 * 1024)
    try:
        worker = threading.Thread(target=target)
        worker.start()
        worker.join()
    finally:
        threading.stack_size(0)
    if "error" in result:
        raise result["error"]
    return result["value"]
