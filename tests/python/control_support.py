"""The pieces of the control tables: each step is a callable of the run's control handle,
and its outcome is its value or the type and text of what it raised."""


def outcome(call):
    try:
        return call()
    except Exception as error:  # the table compares the type and the text
        return (type(error).__name__, str(error))


def get(name):
    return lambda r: r.get(name)


def put(name, value):
    return lambda r: r.set(name, value)


def unknown(name):
    return ("ValueError", f"the algorithm has no setting `{name}` to control")


def invalid(name, reason):
    return ("ValueError", f"invalid setting `{name}`: {reason}")
