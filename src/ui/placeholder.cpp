// Windows of the desktop tool.
