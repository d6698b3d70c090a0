// Qt half of the graphs.
