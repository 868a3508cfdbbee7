"""The Python helpers the tests share, as the package `support` with tests/ on PYTHONPATH (ctest
and scripts/test set it; by hand, PYTHONPATH=.. from a test folder):

    from support.x11_driver import Program, XServer
    from support.e2e_case import FIXTURES, EndToEndCase

x11_driver drives the built program on a private X server; e2e_case is the frame of an
end-to-end test, with the sweeps in tests/e2e/fixtures and what they give. The C++ helpers of the
test programs live beside them, as headers.
"""
