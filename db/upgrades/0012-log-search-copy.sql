/* This step once made a copy of the audit log for the viewer's searches
   (LOG_PESQUISA); the viewer searches the log itself again, and step 0013
   removes whatever this step made.  Nothing to do here. */
