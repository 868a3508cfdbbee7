"""The main path on Wayland: the program on Qt's wayland platform, under Weston nested in the
private X server, opens a sweep through the dialog, bands are unticked, and Simplify puts the
exact result on Wayland's clipboard, as a Wayland client (wl-paste) pastes it. Weston keeps the
clipboard itself once the program has ended, so there the program starts no keeper."""

import unittest

from support.e2e_case import HF_SWEEP_RESULT, UNTICKED, EndToEndCase
from support.x11_driver import Weston, XServer, layout


class MainPathOnWayland(EndToEndCase):
    @classmethod
    def start_display(cls):
        x = XServer()
        try:
            return Weston(x)
        except BaseException:
            x.close()
            raise

    def test_open_through_dialog_untick_bands_and_simplify(self):
        # The compositor chose the window's place; its size is the form's.
        self.assertEqual(self.x.geometry(self.program.window)[2:], layout("window")[2:])
        # A bare name finds the fixture only when the dialog opens in "S1P files".
        self.program.open_file("hf_sweep.s1p")
        for band in UNTICKED:
            self.program.toggle_band(band)
        self.assertEqual(self.simplify_to_clipboard(), HF_SWEEP_RESULT)
        self.exit_orderly()
        self.assertEqual(self.x.clipboard(), HF_SWEEP_RESULT)
        self.assertEqual(self.x.keepers(), [], "a keeper where the compositor keeps the text")


if __name__ == "__main__":
    unittest.main()
