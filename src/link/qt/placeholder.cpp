// Qt half of the amplifier link.
