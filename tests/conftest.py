"""Shared test settings.

Property tests draw the same examples on every run unless VANTREL_HYPOTHESIS=random is set, so a
run of the suite gives the same verdict on the same code; set it to search with fresh examples.
"""
import os

from hypothesis import settings

settings.register_profile("repeatable", derandomize=True)
settings.register_profile("random", derandomize=False)
settings.load_profile(os.environ.get("VANTREL_HYPOTHESIS", "repeatable"))
