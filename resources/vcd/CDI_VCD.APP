ORVEKISO CDI_VCD.APP
Placeholder application file: no CD-i application is supplied.
