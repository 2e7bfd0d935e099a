"""A first look at the _quorlane module."""

import _quorlane

print(f"_quorlane {_quorlane.__version__}")
print("members:", ", ".join(_quorlane.__all__))
